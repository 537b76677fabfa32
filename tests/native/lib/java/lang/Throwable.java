package java.lang;

// A throwable with its message and its cause.  The cause starts as the
// object itself, which stands for "not set yet": initCause may set it
// once.
public class Throwable implements java.io.Serializable {
  private String message;
  private Throwable cause = this;

  public Throwable() {}

  public Throwable(String message) {
    this.message = message;
  }

  public Throwable(String message, Throwable cause) {
    this.message = message;
    this.cause = cause;
  }

  public Throwable(Throwable cause) {
    this.message = cause == null ? null : cause.toString();
    this.cause = cause;
  }

  public String getMessage() {
    return message;
  }

  public String getLocalizedMessage() {
    return getMessage();
  }

  public Throwable getCause() {
    return cause == this ? null : cause;
  }

  public Throwable initCause(Throwable cause) {
    if (this.cause != this)
      throw new IllegalStateException("Can't overwrite cause with " + (cause == null ? "a null" : cause.toString()),
                                      this);
    if (cause == this) throw new IllegalArgumentException("Self-causation not permitted", this);
    this.cause = cause;
    return this;
  }

  public String toString() {
    String m = getLocalizedMessage();
    String name = getClass().getName();
    return m != null ? name + ": " + m : name;
  }

  // The throwable and its causes on standard error, one line each (there
  // is no stack to show).
  public void printStackTrace() {
    System.err.println(toString());
    for (Throwable c = getCause(); c != null; c = c.getCause()) System.err.println("Caused by: " + c);
  }
}
