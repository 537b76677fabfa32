package layout;

public interface Measured extends Named {
    double area();
    int rank();
}
