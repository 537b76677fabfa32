package protos;

/** An interface: its methods take the receiver as an interface reference. */
public interface Callback {
    void call(Protos p, byte b, Callback next);

    long count();
}
