package com.quorvanta.internal;

// The class that stands for the primitive type short in array headers and
// type descriptors.
public final class shortTD {
  private shortTD() {}
}
