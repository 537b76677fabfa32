package trees;

public interface Greeter {
    String greet();
}
