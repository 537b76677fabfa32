package layout;

public interface Named {
    String name();
}
