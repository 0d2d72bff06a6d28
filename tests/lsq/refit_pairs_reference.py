#!/usr/bin/env python3
"""Independent reference for the refit cases of bracket pairs in equilibria
with solution phases: the rows, the fit at each iteration and the report's
equilibrium of the cases refit_unknowncomps_pair_code0_first / _code1_first,
refit_reaction_line_pair_calc, refit_kind_word_divariant_univariant,
refit_unknowncomps_pair_in_p_first_iteration (and _ten_iterations),
refit_kind_word_univariant_invariant, refit_formula_amounts_as_written and
the cases of ferropericlase with calorimetric end-members
(refit_unknowncomps_solved_with_last_fit,
refit_unknowncomps_solve_fails_first_iteration and _ten_iterations,
refit_exact_fit_one_iteration); after the last of two or more iterations,
how far the fit still moves, and after one, how far a second would move it;
the line under the report's block that names the composition the rows
carried. It shares
no code with the program; run it by hand when a case is (re)made and
compare what it prints with the case's expected files.

    python3 refit_pairs_reference.py [CASE]
    CASE: unknowncomps (both orders of the pair), calc, divariantword, firstpairp
          (1, 2 and 10 iterations), invariant, zerodof (refit_zero_dof_calorimetry and
          refit_zero_dof_pair), fourdecimal (refit_four_decimal_formula), fp (the
          ferropericlase cases), amounts (refit_formula_amounts_as_written); all without

Formulas (kJ, K, kbar; R = 0.0083144):
- Every end-member has G = H - T S + P V (no heat capacity, expansion or
  compressibility); a binary ideal solution of A (x = 0) and B (x = 1) on m
  equal sites has a(A) = (1 - x)^m, a(B) = x^m.
- A bracket of a reaction sum n_i E_i: ln K = sum n_i ln a_i;
  H* = T dS - P dV - R T ln K (the enthalpies cancel from dh - A);
  2sd(H*) = 2 sqrt((2.5 (dS - R ln K))^2 + (sdP dV)^2 + sum (0.01 n R T)^2), the
  sum over reaction end-members of activity below 1; sdP = 0.01 P below 10
  kbar, 0.1 + 0.01 (P - 10) above.
- Pairs, the direction of a record and the interval's six cases as in
  refit_reference.py (whose functions serve here): t = (H* above - H* below)
  /(2sd1 + 2sd2), from the line bounding the enthalpy of reaction from below
  to the one bounding it from above; the row is the interval's middle, sd
  rfac/wsum (or (Hhigh - Hlow) rfac/2 without pairs).
- Weighted least squares: theta = C X'W y, C = (X'W X)^-1, sigfit2 = S/(m - n)
  (S itself when m <= n). Before the last iteration an end-member of sd below
  99 keeps its enthalpy as read, the others take theta; the last gives theta
  to every one, with sd sqrt(f C_kk), f = sigfit2, or 1 when m <= n (no
  degree of freedom: the data's own uncertainties).
- Unknown compositions (from the second iteration, or the first when the
  bracket lines carry none): at each bracket the univariant equilibrium of
  the experiment is solved, for T at its P (for P at its T in a pair in P),
  with the fit of the iteration before (every enthalpy as last fitted, the
  calorimetric ones too; the first iteration with the enthalpies as read);
  a pair is solved once, in every iteration the first included, and both
  its lines share the solved point's composition (they share the P of a
  pair in T, or the T of a pair in P, where the equilibrium is one point).
- Where a case gives a window: the point is sought in P within pmin - dp ..
  pmax + dp, dp = 0.05 (pmin + pmax) + 11 kbar over the experiment's
  brackets (in T within tmin - 600 .. tmax + 600 K, at least 373 K); a point
  outside it is not solved, and the lines keep the compositions they had.
- The report solves the point again with the refined data; under its block,
  when the composition the rows of the last iteration carried differs from
  the block's at 4 decimals, a line names it: "the fit's rows at P kbar, T C
  used x(..) x" (solved in the last iteration, with the fit before it) or
  "kept" (not solved there: the a-x file's, or an earlier iteration's).
- One iteration is judged by the second: the change d of the fitted
  enthalpies it makes, as long as some enthalpy moves by more than 1e-6 kJ
  and sqrt(d' X'WX d / f) over the first's rows (f its variance factor) is
  above 0.001 sd, the fit has not converged.
"""
import contextlib
import io
import sys

import mpmath as mp

import refit_reference

mp.mp.dps = 40
R = mp.mpf('0.0083144')
M = mp.mpf


class Case:
    """End-members name -> (H, sd, S, V); solution sites; calorimetry rows;
    experiments: a list of records sharing brackets (one per reaction)."""

    def __init__(self, ems, sites, oxcal, exps, iterations):
        self.ems = {n: tuple(M(v) for v in vals) for n, vals in ems.items()}
        self.names = list(ems)
        self.sites = sites          # (A, B, m) of the solution
        self.oxcal = oxcal          # (coefficients by name of the row, value, sd)
        self.exps = exps            # dicts: reactions, brackets, rfac, unknown, multi
        self.iterations = iterations


def acts(case, x):
    a, b, m = case.sites
    return {a: (1 - x)**m, b: x**m}


def dS(case, r):
    return sum(n * case.ems[e][2] for e, n in r.items())


def dV(case, r):
    return sum(n * case.ems[e][3] for e, n in r.items())


def dG(case, r, H, P, T):
    return sum(n * (H[e] - T * case.ems[e][2] + P * case.ems[e][3]) for e, n in r.items())


def lnk(case, r, x):
    a = acts(case, x)
    return sum(n * mp.log(a.get(e, M(1))) for e, n in r.items())


def bracket(case, r, b):
    code, P, T, x = b['code'], b['P'], b['T'], b['x']
    lk = lnk(case, r, x)
    h = T * dS(case, r) - P * dV(case, r) - R * T * lk
    sdp = M('0.01') * P if P < 10 else M('0.1') + M('0.01') * (P - 10)
    var = (M('2.5') * (dS(case, r) - R * lk))**2 + (sdp * dV(case, r))**2
    a = acts(case, x)
    for e, n in r.items():
        if a.get(e, M(1)) < 1:
            var += (M('0.01') * n * R * T)**2
    return dict(used=code == 1, P=P, T=T, x=M(0), lnk=lk, hstar=h, sdh=2 * mp.sqrt(var))


def interval(brs, multi):
    """The pairs and interval rule of refit_reference.py (pairs at the same P or T and
    x(CO2); the direction of a record with reaction lines; the six cases)."""
    rec = dict(br=brs, multi=multi)
    refit_reference.assembly_pairs(brs)
    refit_reference.interval(rec)
    rec['cls'] = rec['hclass']
    return rec


def equilibrium(case, reactions, H, P, T, solvep):
    """The univariant point of the experiment: every reaction at dG + R T ln K = 0,
    one composition x; solved for T at P (or P at T)."""
    def eqs(v, x):
        PP, TT = (v, T) if solvep else (P, v)
        return [dG(case, r, H, PP, TT) + R * TT * lnk(case, r, x) for r in reactions]
    v, x = mp.findroot(lambda v, x: eqs(v, x), (P if solvep else T, M('0.3')))
    return v, x


def pairpoint(case, reactions, H, P, T, solvep, window):
    """The point of a binary solution of one site with a pure phase for each end-member (two
    reactions, each of one solution end-member to a pure phase): a(A) + a(B) = 1 with
    a = exp(dG/RT) from each reaction, sought by bisection in P (or T) over the window; None
    when the sum does not pass 1 inside it. Returns (P or T, x = a(B))."""
    lo, hi = window

    def parts(v):
        PP, TT = (v, T) if solvep else (P, v)
        a = {}
        for r in reactions:
            (e, n), = [(e, n) for e, n in r.items() if n < 0 and e in case.sites[:2]]
            a[e] = mp.e**(dG(case, r, H, PP, TT) / (R * TT) / -n)
        return a

    def f(v):
        return sum(parts(v).values()) - 1
    flo, fhi = f(lo), f(hi)
    if flo * fhi > 0:
        return None
    for _ in range(200):
        mid = (lo + hi) / 2
        fm = f(mid)
        if fm * flo > 0:
            lo, flo = mid, fm
        else:
            hi = mid
    v = (lo + hi) / 2
    return v, parts(v)[case.sites[1]]


def exchangepoint(case, reactions, H, T, window):
    """The point in P at T of a binary solution of one site (A, B) where one reaction is A = B
    and the other makes a pure phase: A = B fixes x(P) = 1/(1 + exp(dG/RT)), and P is where the
    other reaction's dG + R T ln K is 0, by bisection over the window (None without a sign
    change there). Returns (P, x)."""
    a, b, _ = case.sites
    (ex,) = [r for r in reactions if set(r) == {a, b}]
    (other,) = [r for r in reactions if r is not ex]
    sign = 1 if ex[b] > 0 else -1  # dG of A -> B

    def x(P):
        return 1 / (1 + mp.e**(sign * dG(case, ex, H, P, T) / (R * T)))

    def f(P):
        return dG(case, other, H, P, T) + R * T * lnk(case, other, x(P))
    lo, hi = window
    flo, fhi = f(lo), f(hi)
    if flo * fhi > 0:
        return None
    for _ in range(200):
        mid = (lo + hi) / 2
        fm = f(mid)
        if fm * flo > 0:
            lo, flo = mid, fm
        else:
            hi = mid
    P = (lo + hi) / 2
    return P, x(P)


def window(brs):
    ps, ts = [b['P'] for b in brs], [b['T'] for b in brs]
    dp = M('0.05') * (min(ps) + max(ps)) + 11
    return (max(min(ps) - dp, M('1e-16')), max(ps) + dp), (max(min(ts) - 600, M(373)), max(ts) + 600)


def lsq(rows, names):
    n = len(names)
    X = mp.matrix(len(rows), n)
    y = mp.matrix(len(rows), 1)
    for i, (co, val, sd) in enumerate(rows):
        for e, c in co.items():
            X[i, names.index(e)] = c / sd
        y[i] = val / sd
    C = (X.T * X)**-1
    theta = C * X.T * y
    res = y - X * theta
    S = sum(res[i]**2 for i in range(len(rows)))
    # with no degree of freedom sigfit2 is S itself (0: an exact fit), and
    # the uncertainties are the data's own: C is scaled by 1, not by sigfit2
    if len(rows) <= n:
        return theta, C, S, M(1)
    return theta, C, S / (len(rows) - n), S / (len(rows) - n)


def run(case, order=None, verbose=True):
    H = {e: case.ems[e][0] for e in case.names}
    sdh = {e: case.ems[e][1] for e in case.names}
    fit = dict(H)  # the compositions are solved with the last fit; the first with H as read
    out = {}
    fits = []  # (theta, sigfit) of each iteration
    for it in range(1, case.iterations + 1):
        rows = [({e: 1}, H[e], sdh[e]) for e in case.names if case.ems[e][1] < 99]
        rows += list(case.oxcal)
        for xp in case.exps:
            brs = xp['brackets']
            if xp.get('unknown') and (it > 1 or xp.get('noxyz')):
                # each pair solved at its first line, both lines sharing its composition
                for b in brs:
                    b['solved'] = False
                i = 0
                while i < len(brs):
                    b = brs[i]
                    nxt = brs[i + 1] if i + 1 < len(brs) else None
                    paired = nxt is not None and nxt['code'] != b['code'] and \
                        (nxt['P'] == b['P'] or nxt['T'] == b['T'])
                    solvep = paired and nxt['T'] == b['T'] and nxt['P'] != b['P']
                    if xp.get('window') == 'exchange':
                        got = exchangepoint(case, xp['reactions'], fit, b['T'], window(brs)[0])
                    elif xp.get('window'):
                        pw, tw = window(brs)
                        got = pairpoint(case, xp['reactions'], fit, b['P'], b['T'], solvep, pw if solvep else tw)
                    else:
                        got = equilibrium(case, xp['reactions'], fit, b['P'], b['T'], solvep)
                    if got is None:
                        if verbose:
                            print('  iteration %d: line %d not solved in its window: x stays %s' % (
                                it, i + 1, mp.nstr(b['x'], 10)))
                        i += 2 if paired else 1
                        continue
                    v, x = got
                    b['x'] = x
                    b['solved'] = True
                    if verbose:
                        print('  iteration %d: line %d solved: %s %s, x = %s' % (
                            it, i + 1, 'P' if solvep else 'T', mp.nstr(v if solvep else v - 273, 10),
                            mp.nstr(x, 10)))
                    if paired:
                        nxt['x'] = x
                        nxt['solved'] = True
                        i += 1
                    i += 1
            for k, r in enumerate(xp['reactions']):
                bb = [bracket(case, r, b) for b in brs]
                iv = interval(bb, xp['multi'])
                y = (iv['hlow'] + iv['hhigh']) / 2
                sd = xp['rfac'] / iv['wsum'] if iv['wsum'] > 0 else (iv['hhigh'] - iv['hlow']) * xp['rfac'] / 2
                rows.append((r, y, sd))
                if verbose:
                    print('  it %d reaction %d: H* %s, 2sd %s, ln K %s, t %s; category %d, d/s %s, '
                          '(%s <-> %s), row (%s, %s)%s' % (
                              it, k + 1, [mp.nstr(b['hstar'], 8) for b in bb], [mp.nstr(b['sdh'], 6) for b in bb],
                              [mp.nstr(b['lnk'], 6) for b in bb], [mp.nstr(t, 6) for t in iv['ts']], iv['cls'],
                              mp.nstr(iv['gap'], 4), mp.nstr(iv['hlow'], 8), mp.nstr(iv['hhigh'], 8),
                              mp.nstr(y, 8), mp.nstr(sd, 8), ', codes inverted' if iv['inverted'] else ''))
        theta, C, sig2, factor = lsq(rows, case.names)
        fits.append((theta, mp.sqrt(sig2)))
        print('%d: %s   (sigfit %s, %d rows)' % (it, refit_reference.realstring(3, mp.sqrt(sig2)), mp.nstr(mp.sqrt(sig2), 8),
                                                  len(rows)))
        last = it == case.iterations
        fit = {e: theta[k] for k, e in enumerate(case.names)}
        for k, e in enumerate(case.names):
            s0 = case.ems[e][1]
            if last:
                H[e], sdh[e] = theta[k], mp.sqrt(factor * C[k, k])
            else:
                H[e] = case.ems[e][0] if s0 < 99 else theta[k]
                sdh[e] = s0 if s0 < 99 else mp.sqrt(C[k, k])
        out.update(theta=theta, C=C, sig2=sig2, factor=factor, rows=rows)
    for e in case.names:
        if case.ems[e][1] >= 99:
            print('  refined %s %s (sd %s)' % (e, mp.nstr(H[e], 10), mp.nstr(sdh[e], 6)))
    for xp in case.exps:
        for k, r in enumerate(xp['reactions']):
            idx = [case.names.index(e) for e in r]
            cH = sum(r[e] * H[e] for e in r)
            v = sum(r[a] * r[b] * out['C'][i, j] for a, i in zip(r, idx) for b, j in zip(r, idx))
            print('  reaction %d: cH %s (sd %s)' % (k + 1, mp.nstr(cH, 10), mp.nstr(mp.sqrt(v * out['factor']), 6)))
    out['H'] = H
    if len(fits) > 1:
        convergence(case, rows, fits, factor)
    return out


def fitline(b, xreport, name):
    """The line under the report's block for bracket b, whose point the block shows with
    composition xreport: what the rows of the last iteration carried, when the block shows
    another at its 4 decimals."""
    if b['x'] is None or refit_reference.fixed(b['x'], 4) == refit_reference.fixed(xreport, 4):
        return '  no line under the block (the rows carried x = %s)' % mp.nstr(b['x'], 8)
    return "  under the block: the fit's rows at %s kbar, %s C %s x(%s) %s" % (
        refit_reference.fixed(b['P'], 1), refit_reference.whole(b['T'] - 273),
        'used' if b.get('solved') else 'kept', name, refit_reference.fixed(b['x'], 4))


def second(make):
    """One iteration judged by the second: make(n) builds the case for n iterations."""
    with contextlib.redirect_stdout(io.StringIO()):
        one, two = run(make(1), verbose=False), run(make(2), verbose=False)
    d = one['theta'] - two['theta']
    names = make(1).names

    def dot(a, b):
        s = M(0)
        for co, _, sd in one['rows']:
            s += sum(c * a[names.index(e)] for e, c in co.items()) * \
                sum(c * b[names.index(e)] for e, c in co.items()) / sd**2
        return s / one['factor']
    largest = max(abs(v) for v in d)
    step = mp.sqrt(dot(d, d))
    print('  a second iteration moves the fitted enthalpies by at most %s kJ, %s sd: %s' % (
        mp.nstr(largest, 6), mp.nstr(step, 6),
        'not converged' if largest > M('1e-6') and step > M('0.001') else 'converged, no line'))


def convergence(case, rows, fits, factor):
    """How far the fit still moves: the length of a change d of the fitted enthalpies in
    their covariance, sqrt(d' X'WX d / f) over the last iteration's rows (f the variance
    factor), the ratio r = <d_n, d_n-1> / <d_n-1, d_n-1> in that product, and the distance
    still to go d_n / (1 - r) (a fit moving by a steady fraction r of its last step)."""
    names = case.names

    def dot(a, b):
        s = M(0)
        for co, _, sd in rows:
            s += sum(c * a[names.index(e)] for e, c in co.items()) * \
                sum(c * b[names.index(e)] for e, c in co.items()) / sd**2
        return s / factor
    dn = fits[-1][0] - fits[-2][0]
    step = mp.sqrt(dot(dn, dn))
    line = '  last change: sigfit %s, fitted enthalpies %s sd' % (
        mp.nstr(fits[-1][1] - fits[-2][1], 6), mp.nstr(step, 6))
    if len(fits) > 2:
        dp = fits[-2][0] - fits[-3][0]
        r = dot(dn, dp) / dot(dp, dp)
        line += ', ratio %s, still to go %s sd' % (mp.nstr(r, 6), mp.nstr(step / (1 - r), 6) if r < 1 else 'unbounded')
    print(line)


# ---- the cases -------------------------------------------------------------------------------
def br(code, P, Tc, x=None):
    return dict(code=code, P=M(P), T=M(Tc) + 273, x=None if x is None else M(x))


def unknowncomps(code1first):
    ems = dict(uA=('-598.30', '0.8', '0.0268', '1.112'), uB=('-908.90', '0.9', '0.0418', '2.274'),
               uC=('-269.50', '1.2', '0.0590', '1.190'), gA2B=('-2166.00', '100', '0.0940', '4.370'),
               gC2B=('-1475.00', '100', '0.1505', '4.620'), hA2B=('-2166.50', '100', '0.0880', '4.060'),
               hC2B=('-1481.00', '100', '0.1420', '4.330'), kAB=('-1541.00', '100', '0.0670', '3.130'),
               kCB=('-1191.00', '100', '0.0950', '3.300'), jA2B=('-2171.50', '100', '0.0850', '3.950'),
               jC2B=('-1492.80', '100', '0.1380', '4.250'))
    ox = []
    # code 1 rows "X uA/uC uB" with coefficients -1 2 1 (or -1 1 1): H(X) - 2H(uA) - H(uB) = value
    for x_, u, k, val in (('gA2B', 'uA', 2, '-59.8'), ('gC2B', 'uC', 2, '-28.2'), ('hA2B', 'uA', 2, '-60.6'),
                          ('hC2B', 'uC', 2, '-31.8'), ('kAB', 'uA', 1, '-34.4'), ('kCB', 'uC', 1, '-11.7'),
                          ('jA2B', 'uA', 2, '-66.8'), ('jC2B', 'uC', 2, '-44.4')):
        ox.append(({x_: 1, u: -k, 'uB': -1}, M(val), M(5)))
    lines = [br(0, '25', '1020', '0.33'), br(1, '25', '980', '0.37')]
    if code1first:
        lines.reverse()
    xp = dict(reactions=[{'gA2B': -1, 'jA2B': 1}, {'gC2B': -1, 'jC2B': 1}], brackets=lines, rfac=M(1),
              unknown=True, multi=True)
    return Case(ems, ('gA2B', 'gC2B', 1), ox, [xp], 2)


def firstpairp(iterations):
    """The end-members of unknowncomps() with eight oxide rows of sd 2 and one pair in P at
    900 C (code 0 at 19 kbar, code 1 at 21 kbar), the compositions left out."""
    ems = unknowncomps(False).ems
    ox = []
    for x_, u, k, val in (('gA2B', 'uA', 2, '-58.7'), ('gC2B', 'uC', 2, '-29.5'), ('hA2B', 'uA', 2, '-60'),
                          ('hC2B', 'uC', 2, '-33.8'), ('kAB', 'uA', 1, '-25.1'), ('kCB', 'uC', 1, '-7.2'),
                          ('jA2B', 'uA', 2, '-67.3'), ('jC2B', 'uC', 2, '-43.9')):
        ox.append(({x_: 1, u: -k, 'uB': -1}, M(val), M(2)))
    xp = dict(reactions=[{'gA2B': -1, 'jA2B': 1}, {'gC2B': -1, 'jC2B': 1}],
              brackets=[br(0, '19', '900'), br(1, '21', '900')], rfac=M(1), unknown=True, noxyz=True, multi=True)
    c = Case({}, ('gA2B', 'gC2B', 1), ox, [xp], iterations)
    c.ems, c.names = ems, list(ems)
    return c


def calc():
    ems = dict(am=('-2170.00', '1.00', '0.0950', '4.370'), af=('-1479.00', '1.50', '0.1510', '4.630'),
               q=('-910.00', '1.00', '0.0415', '2.270'), cm=('-3085.00', '100', '0.1330', '6.260'),
               cf=('-2410.00', '100', '0.1900', '6.590'), qh=('-905.00', '100', '0.0400', '2.060'))
    ox = [({'cm': 1, 'am': -1, 'q': -1}, M('-4.00'), M('1.00'))]
    eq = dict(reactions=[{'am': -1, 'q': -1, 'cm': 1}, {'af': -1, 'q': -1, 'cf': 1}],
              brackets=[br(0, '18.0', '1000', '0.28'), br(1, '22.0', '1000', '0.32')], rfac=M(1), multi=True)
    single = dict(reactions=[{'q': -1, 'qh': 1}], brackets=[br(0, '30.0', '800', '0'), br(1, '33.0', '800', '0')],
                  rfac=M(1), multi=False)
    return Case(ems, ('am', 'af', 2), ox, [eq, single], 2)


def divariantword():
    ems = dict(mA2B=('-2170.00', '1', '0.0950', '4.366'), mC2B=('-1478.00', '1', '0.1510', '4.631'),
               pA2B=('-2212.00', '100', '0.0600', '4.050'), pC2B=('-1500.00', '100', '0.1400', '4.350'))
    ox = [({'pA2B': 1, 'mA2B': -1}, M('-41.20'), M('1.00')), ({'pC2B': 1, 'mC2B': -1}, M('-22.00'), M('1.00'))]
    eq = dict(reactions=[{'mA2B': -1, 'pA2B': 1}, {'mC2B': -1, 'pC2B': 1}],
              brackets=[br(0, '20', '1000', '0.30'), br(1, '24', '1000', '0.36')], rfac=M(1), multi=True)
    return Case(ems, ('mA2B', 'mC2B', 1), ox, [eq], 2)


def zerodof(pair):
    """As many rows as enthalpies: ea calorimetric (1.00 kJ) and eb free, with either
    the oxide-calorimetry datum H(eb) - H(ea) = -2.73 +- 0.50 or one pair in P of
    ea = eb at 600 C (code 0 at 21 kbar, code 1 at 23 kbar)."""
    ems = dict(ea=('-2150.00', '1.00', '0.0900', '4.300'), eb=('-2140.00', '100', '0.0800', '4.000'))
    if not pair:
        return Case(ems, ('none', 'none', 1), [({'eb': 1, 'ea': -1}, M('-2.73'), M('0.50'))], [], 2)
    xp = dict(reactions=[{'ea': -1, 'eb': 1}], brackets=[br(0, '21.0', '600', '0.5'), br(1, '23.0', '600', '0.5')],
              rfac=M(1), multi=False)
    return Case(ems, ('none', 'none', 1), [], [xp], 2)


def fourdecimal():
    """An ideal solution ss of sA (1 - x) and sB (x) with pure anX and anY, anY six times
    anX (the formula of anX written to four decimals, 0.1667 for a sixth, plays no part
    here: the reactions are exact); reaction lines sA = sB and 6 anX = anY, the
    compositions left out, one pair in P at 900 C (code 0 at 18 kbar, code 1 at 22)."""
    ems = dict(sA=('-910.00', '1.0', '0.0410', '2.270'), sB=('-908.00', '1.0', '0.0430', '2.200'),
               anX=('-703.82', '1.0', '0.0353', '1.730'), anY=('-4231.00', '1.0', '0.2000', '10.080'))
    xp = dict(reactions=[{'sA': -1, 'sB': 1}, {'anX': -6, 'anY': 1}],
              brackets=[br(0, '18', '900'), br(1, '22', '900')], rfac=M(1), unknown=True, noxyz=True, multi=True)
    return Case(ems, ('sA', 'sB', 1), [], [xp], 2)


def invariant():
    """divariantword() with the pure rA2B too and the third reaction line mA2B = rA2B, under
    the word univariant: four phases of two components."""
    c = divariantword()
    c.ems['rA2B'] = (M('-2200.00'), M('100'), M('0.0700'), M('4.200'))
    c.names.append('rA2B')
    c.exps[0]['reactions'].append({'mA2B': -1, 'rA2B': 1})
    return c


def fp(perb, wub, iterations):
    """Ferropericlase fp, ideal on one site, of per (1 - x) and wu (x = x(fp)), with the pure
    perB and wuB; per, wu and wuB calorimetric (sd 1), perB free. One pair in P at 1000 C
    (code 0 at 33 kbar, code 1 at 36), the compositions left out (x(fp) 0.5 from the a-x
    file), sought within the window 18.55 - 50.45 kbar."""
    ems = dict(per=('-601.60', '1.0', '0.0269', '1.125'), wu=('-265.00', '1.0', '0.06', '1.206'),
               perB=(perb, '100', '0.0249', '0.925'), wuB=(wub, '1.0', '0.0575', '0.956'))
    xp = dict(reactions=[{'per': -1, 'perB': 1}, {'wu': -1, 'wuB': 1}],
              brackets=[br(0, '33.0', '1000', '0.5'), br(1, '36.0', '1000', '0.5')], rfac=M(1), unknown=True,
              noxyz=True, multi=True, window=True)
    return Case(ems, ('per', 'wu', 1), [], [xp], iterations)


def amounts():
    """refit_formula_amounts_as_written: sA and sB (an ideal binary ss, x = x(sB)) with pZ and
    pH, all calorimetric (sd 1); experiments ss pZ (sA = sB, 500 pZ = 167 sA) and ss pH (sA =
    sB, 2000 pH = 999 sA), each one pair in P at 850 C (code 0 at 17 kbar, code 1 at 21), the
    compositions left out; two iterations."""
    ems = dict(sA=('-911.00', '1.0', '0.041500', '2.2700'), sB=('-907.50', '1.0', '0.043500', '2.2100'),
               pZ=('-304.20', '1.0', '0.013900', '0.7560'), pH=('-454.80', '1.0', '0.020600', '1.1330'))
    xps = [dict(reactions=[{'sA': -1, 'sB': 1}, {p: -n, 'sA': m}],
                brackets=[br(0, '17', '850', '0.5'), br(1, '21', '850', '0.5')], rfac=M(1), unknown=True,
                noxyz=True, multi=True, window='exchange') for p, n, m in (('pZ', 500, 167), ('pH', 2000, 999))]
    return Case(ems, ('sA', 'sB', 1), [], xps, 2)


def fppoint(c, H):
    xp = c.exps[0]
    return pairpoint(c, xp['reactions'], H, M(33), M(1273), True, window(xp['brackets'])[0])


if __name__ == '__main__':
    which = sys.argv[1] if len(sys.argv) > 1 else 'all'
    if which in ('unknowncomps', 'all'):
        for first in (False, True):
            print('unknowncomps-pair, code %d first' % (1 if first else 0))
            c = unknowncomps(first)
            res = run(c)
            b = c.exps[0]['brackets'][0]
            T, x = equilibrium(c, c.exps[0]['reactions'], res['H'], b['P'], b['T'], False)
            print('  the report: the pair in T at 25 kbar solved for T = %s C, x(gs) = %s' % (
                mp.nstr(T - 273, 10), mp.nstr(x, 8)))
            print(fitline(b, x, 'gs'))
    if which in ('firstpairp', 'all'):
        for n in (1, 2, 10):
            print('first-iteration pair in P, %d iteration%s' % (n, 's' if n > 1 else ''))
            c = firstpairp(n)
            res = run(c)
            P, x = equilibrium(c, c.exps[0]['reactions'], res['H'], M(19), M(1173), True)
            print('  the report: the pair in P at 900 C solved for P = %s kbar, x(gs) = %s' % (
                mp.nstr(P, 10), mp.nstr(x, 8)))
            print(fitline(c.exps[0]['brackets'][0], x, 'gs'))
            if n == 1:
                second(firstpairp)
    if which in ('invariant', 'all'):
        print('univariant on an invariant set (ss, pA2B, pC2B, rA2B)')
        c = invariant()
        res = run(c)
        # variance 2 + 1 - 3 = 0: at 1000 C each two of the three reactions fix P and x, and
        # the third is then off equilibrium by its dG + R T ln K
        rs, T = c.exps[0]['reactions'], M(1273)
        for i, j in ((1, 2), (0, 1), (0, 2)):
            P, x = equilibrium(c, [rs[i], rs[j]], res['H'], M(20), T, True)
            k = 3 - i - j
            off = dG(c, rs[k], res['H'], P, T) + R * T * lnk(c, rs[k], x)
            print('  reactions %d and %d: P %s kbar, x(ss) %s; reaction %d then %s kJ from equilibrium' % (
                i + 1, j + 1, mp.nstr(P, 8), mp.nstr(x, 8), k + 1, mp.nstr(off, 4)))
    if which in ('fourdecimal', 'all'):
        print('a formula to four decimals (refit_four_decimal_formula)')
        c = fourdecimal()
        res = run(c)
        P, x = equilibrium(c, c.exps[0]['reactions'], res['H'], M(18), M(1173), True)
        print('  the report: the pair in P at 900 C solved for P = %s kbar, x(ss) = %s' % (
            mp.nstr(P, 10), mp.nstr(x, 8)))
        print(fitline(c.exps[0]['brackets'][0], x, 'ss'))
    if which in ('fp', 'all'):
        # the last two: perB and wuB that put the point of the data as read at 34.5 kbar, x(fp)
        # 0.5 (written to four decimals, and to six: refit_exact_fit_one_iteration)
        for perb, wub, n in (('-581.60', '-253.00', 1), ('-581.60', '-253.00', 10), ('-604.00', '-264.00', 2),
                             ('-604.5824', '-266.8939', 1), ('-604.582430', '-266.893930', 1)):
            print('ferropericlase, perB %s, wuB %s, %d iteration%s' % (perb, wub, n, 's' if n > 1 else ''))
            c = fp(perb, wub, n)
            res = run(c)
            for e in c.names:
                print('  fitted %s %s (sd %s)' % (e, mp.nstr(res['H'][e], 10), mp.nstr(
                    mp.sqrt(res['factor'] * res['C'][c.names.index(e), c.names.index(e)]), 6)))
            got = fppoint(c, res['H'])
            print('  the report: the pair in P at 1000 C %s' % (
                'not solved in the window' if got is None else
                'solved for P = %s kbar, x(fp) = %s' % (mp.nstr(got[0], 10), mp.nstr(got[1], 8))))
            if got is not None:
                print(fitline(c.exps[0]['brackets'][0], got[1], 'fp'))
            if n == 1:
                second(lambda k, perb=perb, wub=wub: fp(perb, wub, k))
    if which in ('amounts', 'all'):
        print('formula amounts as written (refit_formula_amounts_as_written)')
        c = amounts()
        res = run(c)
        for xp in c.exps:
            P, x = exchangepoint(c, xp['reactions'], res['H'], M(1123), window(xp['brackets'])[0])
            print('  the report: the pair in P at 850 C solved for P = %s kbar, x(ss) = %s' % (
                mp.nstr(P, 10), mp.nstr(x, 8)))
            print(fitline(xp['brackets'][0], x, 'ss'))
    if which in ('zerodof', 'all'):
        for pair in (False, True):
            print('no degree of freedom, %s' % ('a pair in P' if pair else 'oxide calorimetry'))
            res = run(zerodof(pair))
            C, f = res['C'], res['factor']
            print('  sd %s %s, correlation %s; covariance written %s %s %s' % (
                mp.nstr(mp.sqrt(f * C[0, 0]), 6), mp.nstr(mp.sqrt(f * C[1, 1]), 6),
                mp.nstr(C[0, 1] / mp.sqrt(C[0, 0] * C[1, 1]), 6), mp.nstr(f * C[0, 0], 8), mp.nstr(f * C[0, 1], 8),
                mp.nstr(f * C[1, 1], 8)))
    if which in ('calc', 'all'):
        print('reaction-line-calc')
        c = calc()
        res = run(c)
        H = res['H']
        P, x = equilibrium(c, c.exps[0]['reactions'], H, M(18), M(1273), True)
        print('  the report: the pair in P at 1000 C solved for P = %s kbar, x(sa) = %s' % (
            mp.nstr(P, 10), mp.nstr(x, 8)))
    if which in ('divariantword', 'all'):
        print('divariant-word (the phases leave it univariant)')
        c = divariantword()
        res = run(c)
        # variance: 2 + 1 (x(ss)) - 2 independent reactions = 1; at a bracket's own P and T the two
        # reactions ask two different compositions:
        for b in c.exps[0]['brackets']:
            xs = []
            for r in c.exps[0]['reactions']:
                d = dG(c, r, res['H'], b['P'], b['T']) / (R * b['T'])
                # a(A) = 1 - x for reaction 1 (A on the left), a(B) = x for reaction 2
                xs.append(1 - mp.e**d if 'mA2B' in r else mp.e**d)
            # reaction 1's affinity at reaction 2's composition: R T ln((1 - x1)/(1 - x2))
            a1 = R * b['T'] * (mp.log(1 - xs[0]) - mp.log(1 - xs[1]))
            print('  at %s kbar, %s C: reaction 1 asks x = %s, reaction 2 x = %s; at the latter reaction 1 '
                  'is %s kJ from equilibrium' % (mp.nstr(b['P'], 4), mp.nstr(b['T'] - 273, 5), mp.nstr(xs[0], 6),
                                                 mp.nstr(xs[1], 6), mp.nstr(a1, 4)))
