package shapes;

import java.util.Arrays;

/** Prints a few shapes sorted by area. */
public class Main {
    public static void main(String[] args) {
        Shape[] shapes = { new Circle(1.5), new Rectangle(2, 3), new Square(2) };
        Object[] sorted = new Object[] { shapes[1], shapes[2] };
        Arrays.sort(sorted);
        for (int i = 0; i < shapes.length; i++) {
            System.out.println(shapes[i]);
        }
        System.out.println("smallest rectangle: " + sorted[0]);
    }
}
