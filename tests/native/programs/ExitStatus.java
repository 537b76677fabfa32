// System.exit: the status reaches the caller, output before it is kept.
public class ExitStatus {
  public static void main(String[] args) {
    System.out.println("before exit");
    System.exit(args.length + 3);
    System.out.println("never");
  }
}
