package protos;

/** An abstract class below a JDK class, with an inherited interface method left abstract. */
public abstract class Base extends Thread implements Callback {
    abstract float scale(float f, Callback c);

    static void none() {
    }
}
