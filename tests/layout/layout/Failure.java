package layout;

/** A class below the JDK's Throwable: its layout starts after the host's. */
public class Failure extends Exception {
    int code;
    Object detail;

    public Failure(String message) { super(message); }

    public String getMessage() { return "failure " + code; }
    public int code() { return code; }
}
