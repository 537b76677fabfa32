package com.quorvanta.internal;

// The class that stands for the primitive type char in array headers and
// type descriptors.
public final class charTD {
  private charTD() {}
}
