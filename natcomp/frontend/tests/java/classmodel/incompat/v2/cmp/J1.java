package cmp;
public interface J1 { long f(); }
