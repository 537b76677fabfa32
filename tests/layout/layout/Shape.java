package layout;

/** Fields of every size and both kinds of reference, and methods of every kind. */
public abstract class Shape implements Measured {
    byte tag;
    boolean visible;
    char mark;
    short layer;
    int id;
    long created;
    double scale;
    float weight;
    Object owner;
    Measured parent;
    static int count;

    protected Shape() {
        count++;
    }

    public String toString() { return "shape " + id; }
    public abstract double area();
    public int rank() { return layer; }
    int packageRank() { return id; }
    private int secret() { return 7; }
    public final int fixed() { return secret(); }
    static Shape none() { return null; }
}
