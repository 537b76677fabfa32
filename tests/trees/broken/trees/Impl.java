package trees;

// Impl recompiled without its interface: classes compiled against the old
// Impl still assign it to a Greeter.
public class Impl {
    public String greet() {
        return "impl";
    }
}
