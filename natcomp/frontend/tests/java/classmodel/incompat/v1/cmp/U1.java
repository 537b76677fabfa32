package cmp;
public class U1 extends G1 { G1 link; }
