package java.lang;

// What a class initialiser that ends by throwing something other than an
// Error throws instead (the run time makes it): the thrown object is its
// cause, and it has no message.
public class ExceptionInInitializerError extends LinkageError {
  public ExceptionInInitializerError() {
    initCause(null);
  }

  public ExceptionInInitializerError(Throwable thrown) {
    super(null, thrown);
  }

  public ExceptionInInitializerError(String message) {
    super(message, null);
  }

  public Throwable getException() {
    return getCause();
  }
}
