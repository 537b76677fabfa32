package com.quorvanta.internal;

// The class that stands for the primitive type boolean in array headers and
// type descriptors.
public final class booleanTD {
  private booleanTD() {}
}
