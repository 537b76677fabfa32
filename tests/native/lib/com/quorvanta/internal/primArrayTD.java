package com.quorvanta.internal;

// The class of one-dimensional arrays of a primitive type.
public final class primArrayTD implements Cloneable, java.io.Serializable {
  private primArrayTD() {}
}
