package trees;

public class User {
    static Greeter held;

    static void keep() {
        held = new Impl();
    }
}
