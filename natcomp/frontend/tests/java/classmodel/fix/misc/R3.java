package misc;

public class R3 extends R1 {
}
