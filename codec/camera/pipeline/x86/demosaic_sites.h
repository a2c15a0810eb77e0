// The edge-directed kernel's arithmetic on one vector of sites, shared by the AVX2 and AVX-512 forms.
// The outputs are words that the forms saturate to bytes (the 0..255 clamp).
// Include inside the form's own namespace after defining: V (16-bit lanes), M (what comparisons give),
// Add, Sub, Max, Min, Gt, Ge, AbsDiff, Set, Times3, Shr, Shl1, Pick(no, yes, M), Clamp, and the
// NORVEX_SITES attribute (the form's target, inline).
// No include guard: each form's file includes it once, with its own types.

// The 5x5 neighbourhood of the lanes' sites: s(dy, dx) for dy, dx in -2..2.
struct Window {
  V v[5][5];
  NORVEX_SITES const V& operator()(int dy, int dx) const { return v[dy + 2][dx + 2]; }
};

// A sample more than 48 above the largest or below the smallest neighbour is replaced.
NORVEX_SITES M Defect(V c, V hi, V lo) { return Gt(c, Add(hi, Set(48))) | Gt(Sub(lo, Set(48)), c); }

struct Green {
  V c, horizontal, vertical;
};
struct RedBlue {
  V c, green, opposite;
};

// The green sites with their defect test given (true where the sample is replaced).
NORVEX_SITES Green GreenSitesWith(const Window& s, M defect) {
  const V M4 = Shr(Add(Add(s(-1, -1), s(-1, 1)), Add(s(1, -1), s(1, 1))), 2);
  const V c = Pick(s(0, 0), M4, defect);
  const V S8 = Shr(
      Add(Add(Add(s(0, -2), s(0, 2)), Add(s(-2, 0), s(2, 0))), Add(Add(s(-2, -2), s(-2, 2)), Add(s(2, -2), s(2, 2)))),
      3);
  const V T = Shr(Add(S8, Times3(M4)), 2);
  const V low = Shr(Add(c, Times3(T)), 2);
  const V detail = Clamp(Sub(c, low), -128, 128);
  const V h = Shr(Add(Shl1(Add(s(0, -1), s(0, 1))), Add(Add(s(-2, -1), s(-2, 1)), Add(s(2, -1), s(2, 1)))), 3);
  const V v = Shr(Add(Shl1(Add(s(-1, 0), s(1, 0))), Add(Add(s(-1, -2), s(-1, 2)), Add(s(1, -2), s(1, 2)))), 3);
  return {c, Add(h, detail), Add(v, detail)};
}

// The red or blue sites with their defect test given.
NORVEX_SITES RedBlue RedBlueSitesWith(const Window& s, M defect) {
  const V diag[4] = {s(-1, -1), s(-1, 1), s(1, -1), s(1, 1)};
  const V corner[4] = {s(-2, -2), s(-2, 2), s(2, -2), s(2, 2)};
  const V Cm = Shr(Add(Add(s(0, -2), s(0, 2)), Add(s(-2, 0), s(2, 0))), 2);
  const V c = Pick(s(0, 0), Cm, defect);

  const V Hs = Add(s(0, -1), s(0, 1)), Vs = Add(s(-1, 0), s(1, 0));
  const V knights =
      Add(Add(Add(s(-1, -2), s(-1, 2)), Add(s(1, -2), s(1, 2))), Add(Add(s(-2, -1), s(-2, 1)), Add(s(2, -1), s(2, 1))));
  const V Gm = Shr(Add(Shl1(Add(Hs, Vs)), knights), 4);
  const V Dm = Shr(Add(Add(diag[0], diag[1]), Add(diag[2], diag[3])), 2);
  const V Km = Shr(Add(Add(corner[0], corner[1]), Add(corner[2], corner[3])), 2);
  const V dH = AbsDiff(s(0, -1), s(0, 1)), dV = AbsDiff(s(-1, 0), s(1, 0));
  const V Xh = Add(Shr(Times3(Add(Add(AbsDiff(s(1, 1), s(1, 0)), AbsDiff(s(1, -1), s(1, 0))),
                                  Add(AbsDiff(s(-1, 1), s(-1, 0)), AbsDiff(s(-1, -1), s(-1, 0))))),
                       2),
                   Add(Add(Add(AbsDiff(c, s(0, -1)), AbsDiff(c, s(0, 1))),
                           Add(AbsDiff(s(-1, -1), s(-1, 1)), AbsDiff(s(1, -1), s(1, 1)))),
                       Shl1(dH)));
  const V Yv = Add(Shr(Times3(Add(Add(AbsDiff(s(1, -1), s(0, -1)), AbsDiff(s(-1, -1), s(0, -1))),
                                  Add(AbsDiff(s(-1, 1), s(0, 1)), AbsDiff(s(1, 1), s(0, 1))))),
                       2),
                   Add(Add(Add(AbsDiff(c, s(1, 0)), AbsDiff(c, s(-1, 0))),
                           Add(AbsDiff(s(-1, 1), s(1, 1)), AbsDiff(s(-1, -1), s(1, -1)))),
                       Shl1(dV)));
  const V detail = Clamp(Sub(c, Shr(Add(c, Shr(Add(Cm, Km), 1)), 1)), -128, 128);

  const V hHalf = Shr(Hs, 1), vHalf = Shr(Vs, 1);
  const M unbalanced = Gt(Hs, Shr(Times3(Vs), 1)) | Gt(Vs, Shr(Times3(Hs), 1));
  const M steady = Gt(Set(96), dV) & Gt(Set(128), dH);
  const V firstG = Pick(hHalf, vHalf, Ge(Xh, Yv));
  // Chosen from the last rule to the first, so the first that holds wins.
  V G = Add(Gm, detail);
  G = Pick(G, vHalf, Gt(Xh, Shr(Times3(Yv), 1)));
  G = Pick(G, hHalf, Gt(Yv, Shr(Times3(Xh), 1)));
  G = Pick(G, firstG, unbalanced & steady);
  return {c, G, Add(Dm, Clamp(Sub(G, Gm), -128, 128))};
}

// Green sites weigh twelve neighbours in their defect test, red and blue ones those and the corners.
NORVEX_SITES Green GreenSites(const Window& s) {
  V hi = Max(Max(s(-1, -1), s(-1, 1)), Max(s(1, -1), s(1, 1)));
  V lo = Min(Min(s(-1, -1), s(-1, 1)), Min(s(1, -1), s(1, 1)));
  hi = Max(hi, Max(Max(s(0, -2), s(0, 2)), Max(s(-2, 0), s(2, 0))));
  lo = Min(lo, Min(Min(s(0, -2), s(0, 2)), Min(s(-2, 0), s(2, 0))));
  hi = Max(hi, Max(Max(s(0, -1), s(0, 1)), Max(s(-1, 0), s(1, 0))));
  lo = Min(lo, Min(Min(s(0, -1), s(0, 1)), Min(s(-1, 0), s(1, 0))));
  return GreenSitesWith(s, Defect(s(0, 0), hi, lo));
}

NORVEX_SITES RedBlue RedBlueSites(const Window& s) {
  V hi = Max(Max(s(0, -2), s(0, 2)), Max(s(-2, 0), s(2, 0)));
  V lo = Min(Min(s(0, -2), s(0, 2)), Min(s(-2, 0), s(2, 0)));
  hi = Max(hi, Max(Max(s(-1, -1), s(-1, 1)), Max(s(1, -1), s(1, 1))));
  lo = Min(lo, Min(Min(s(-1, -1), s(-1, 1)), Min(s(1, -1), s(1, 1))));
  hi = Max(hi, Max(Max(s(0, -1), s(0, 1)), Max(s(-1, 0), s(1, 0))));
  lo = Min(lo, Min(Min(s(0, -1), s(0, 1)), Min(s(-1, 0), s(1, 0))));
  hi = Max(hi, Max(Max(s(-2, -2), s(-2, 2)), Max(s(2, -2), s(2, 2))));
  lo = Min(lo, Min(Min(s(-2, -2), s(-2, 2)), Min(s(2, -2), s(2, 2))));
  return RedBlueSitesWith(s, Defect(s(0, 0), hi, lo));
}
