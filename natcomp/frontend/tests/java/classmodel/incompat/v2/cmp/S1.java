package cmp;
public interface S1 { }
