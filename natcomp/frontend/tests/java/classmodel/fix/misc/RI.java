package misc;

public interface RI extends Runnable {
}
