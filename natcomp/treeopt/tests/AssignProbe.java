// The JVM's answer to "is every X a Y" for the class-model fixtures: one
// line "X Y 1" or "X Y 0" per ordered pair of the classes named on the
// command line (slash form), from Class.isAssignableFrom.
public class AssignProbe {
  public static void main(String[] args) throws Exception {
    StringBuilder out = new StringBuilder();
    for (String x : args) {
      Class<?> cx = Class.forName(x.replace('/', '.'));
      for (String y : args) {
        Class<?> cy = Class.forName(y.replace('/', '.'));
        out.append(x).append(' ').append(y).append(' ').append(cy.isAssignableFrom(cx) ? 1 : 0).append('\n');
      }
    }
    System.out.print(out);
  }
}
