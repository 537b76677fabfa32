package com.quorvanta.internal;

// The class of arrays of references (and of arrays of arrays).
public final class objArrayTD implements Cloneable, java.io.Serializable {
  private objArrayTD() {}
}
