package shapes;

public final class Square extends Rectangle {
    public Square(int side) {
        super("square", side, side);
    }
}
