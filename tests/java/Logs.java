package e2e;

import java.util.logging.Logger;

// Uses a class of a JDK module other than java.base (java.logging).
public class Logs {
  private static final Logger LOG = Logger.getLogger("e2e");

  public static void say(String text) {
    LOG.info(text);
  }
}
