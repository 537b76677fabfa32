package trees;

public class Impl implements Greeter {
    public String greet() {
        return "impl";
    }
}
