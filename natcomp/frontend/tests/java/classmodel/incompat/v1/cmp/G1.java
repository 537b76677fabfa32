package cmp;
public class G1 { }
