package corpus;

public abstract class Abstract extends Exception {
    protected abstract void perform(int[] data, String s) throws java.io.IOException, InterruptedException;
    public static synchronized strictfp double strict(double a) { return a * a; }
}
