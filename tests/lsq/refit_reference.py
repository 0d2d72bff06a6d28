#!/usr/bin/env python3
"""Independent reference for the refit end-to-end cases.

Works out, from the invented fixture (tests/e2e/fixtures/ds-emr.txt,
ds-axr.txt, ds-xpr.txt) and the published formulas alone, the numbers and
lines that the refinement writes after its iterations: the line of the fit
per iteration, the result report (properties, calorimetry, experiment
tables), the typeset tables, the refined dataset and the refined end-member
file. It shares no code with the program; it is run by hand when a case is
(re)made, and its output is compared with the program's, line by line.

    python3 refit_reference.py CASE OUTDIR
    CASE: assembly (experiments 1-7, 1 iteration), code1 (as assembly, the pair
          of the equilibrium of unknown compositions written code 1 first),
          asked (as assembly, rfac not used), two (experiments 1-5, 2
          iterations), one (1-5, 1 iteration)

Formulas (kJ, K, kbar; R = 0.0083144, Tr = 298.15):
- G = H - T S + Gcp + Gv (+ Landau for q, which takes part in no reaction);
  Gcp = Hcp - T Scp with Hcp = a(T-Tr) + b/2 (T^2-Tr^2) - c(1/T-1/Tr) + 2d(sqrt T - sqrt Tr),
  Scp = a ln(T/Tr) + b(T-Tr) - c/2 (1/T^2-1/Tr^2) - 2d(1/sqrt T - 1/sqrt Tr);
  Gv (modified Tait with an Einstein thermal pressure) = V[(1-a)P + a((1-bPth)^(1-c)
  - (1+b(P-Pth))^(1-c))/(b(c-1))], a = (1+K')/(1+K'+K K''), b = (K'+K'^2-K K'')/(K(1+K')),
  c = (1+K'+K K'')/(K'^2+K'-K K''), Pth = (alpha0 K theta/xi0)(1/(e^(theta/T)-1) - 1/(e^u0-1)),
  u0 = theta/Tr, xi0 = u0^2 e^u0/(e^u0-1)^2, theta = round(10636/(1000 S/natoms + 6.44));
  with K = 0, Gv = V P.
- A bracket: A = dG + RT lnq; H* = dh - A; 2 sd(H*) = 2 sqrt((2.5 dH*/dT)^2 + (sdP dH*/dP)^2
  + sum (0.01 n R T)^2 over reaction end-members of activity below 1), derivatives by forward
  differences of 0.1 K and 0.001 kbar, sdP = 0.01 P below 10 kbar.
- Interval of a record (pairs, t from the code-0 bracket to the code-1 one whichever line
  comes first, f(t) = 0.887 + 0.194 t + 0.0973 t^2, the six cases), row
  y = (Hlow + Hhigh)/2, sd = rfac/wsum (or (Hhigh - Hlow) rfac/2 without pairs).
- Weighted least squares: theta = C X'Wy, C = (X'WX)^-1, sigfit2 = S/(m - n), hat_i = x_i C x_i'/sd_i^2,
  solved exactly in rational numbers from the rows.
- The equilibrium pa + pb (ideal, x = x(pb)) with pc at 8 kbar: e^((Gpc-Gpa)/RT) + e^((Gpc-Gpb)/RT) = 1,
  solved in the first iteration with the enthalpies as read, in a later one with the fit of the
  iteration before (every enthalpy as fitted, the calorimetric ones too).
- One iteration whose rows hold such an equilibrium is judged by what a second iteration does:
  d the change of the fitted enthalpies it makes, its length sqrt(d' X'WX d / f) over the rows
  (f sigfit2). When some enthalpy moves by more than 1e-6 kJ and the length is above 0.001 sd
  the fit has not converged (its rows' compositions were not solved with it): two lines say so.
- The report's block of that equilibrium: under it, when the x(pp) the rows used (solved at the
  first line in the last iteration) differs from the block's at 4 decimals, the line "  the
  fit's rows at P kbar, T C used x(pp) x" (P and T of the first line).
"""
import os
import sys
from decimal import Decimal, ROUND_HALF_EVEN
from fractions import Fraction

import mpmath as mp

mp.mp.dps = 40
R = mp.mpf('0.0083144')
TR = mp.mpf('298.15')

# ---- the fixture ---------------------------------------------------------------------------
# name, formula, pairs, actpower, natoms, H, sdH, code, S, sdS, V, cp(a,b,c,d), alpha0,
# (K, K', K''), landau, comments (H, S lines)
EM = [
    dict(name='q', formula='SiO2', pairs=[(1, '1.0'), (10, '2.0')], natoms=3, H='-910.80', sdH='0.90', code=2,
         S='0.04150', sdS='0.0001', V='2.2700', cp=('0.0980', '-3.4e-6', '-500', '-0.7'), a0='6.5e-6',
         K=('730', '6.00', '-0.0082'), landau=('850', '0.00500', '0.1190'), hcom=' % H q', scom=''),
    dict(name='cor', formula='Al2O3', pairs=[(3, '2.0'), (10, '3.0')], natoms=5, H='-1675.40', sdH='1.20', code=1,
         S='0.05090', sdS='0', V='2.5580', cp=('0.14', '6.0e-6', '-2400', '-0.6'), a0='1.8e-5',
         K=('2540', '4.30', '-0.0017'), hcom=' {from calorimetry}', scom=''),
    dict(name='ky', formula='Al2SiO5', pairs=[(1, '1.0'), (3, '2.0'), (10, '5.0')], natoms=8, H='-2592.90',
         sdH='2.50', code=1, S='0.08320', sdS='0.0005', V='4.4140', cp=('0.28', '-7.0e-6', '-2000', '-2.3'),
         a0='1.9e-5', K=('1600', '4.00', '-0.0025'), hcom='', scom=' x'),
    dict(name='and', formula='Al2SiO5', pairs=[(1, '1.0'), (3, '2.0'), (10, '5.0')], natoms=8, H='-2588.60',
         sdH='100', code=1, S='0.09220', sdS='0.0005', V='5.1530', cp=('0.28', '-6.9e-6', '-1400', '-2.4'),
         a0='1.5e-5', K=('1400', '4.50', '-0.0032'), hcom='', scom=''),
    dict(name='sill', formula='Al2SiO5', pairs=[(1, '1.0'), (3, '2.0'), (10, '5.0')], natoms=8, H='-2585.70',
         sdH='100', code=1, S='0.09560', sdS='0.0005', V='4.9860', cp=('0.281', '-6.9e-6', '-1380', '-2.42'),
         a0='1.1e-5', K=('1630', '5.00', '-0.0031'), hcom='', scom=''),
]
for nm, H, S, V in (('pa', '-1503.00', '0.070', '3.00'), ('pb', '-1503.30', '0.072', '2.98'),
                    ('pc', '-1500.00', '0.080', '2.95')):
    EM.append(dict(name=nm, formula='MgSiO3', pairs=[(5, '1.0'), (1, '1.0'), (10, '3.0')], natoms=5, H=H,
                   sdH='2.00', code=1, S=S, sdS='0.0005', V=V, cp=('0', '0', '0', '0'), a0='0',
                   K=('0', '0', '0'), hcom='', scom=''))
NAMES = [e['name'] for e in EM]
IDX = {n: i for i, n in enumerate(NAMES)}
for e in EM:
    for k in ('H', 'sdH', 'S', 'sdS', 'V', 'a0'):
        e[k + '_'] = mp.mpf(e[k])
    e['cp_'] = [mp.mpf(v) for v in e['cp']]
    e['K_'] = [mp.mpf(v) for v in e['K']]
    if float(e['sdS']) <= 0:
        e['sdS_'] = mp.mpf('0.001') * e['S_']
    # Einstein temperature, half to even, at least 10
    th = Decimal(str(mp.nstr(10636 / (1000 * e['S_'] / e['natoms'] + mp.mpf('6.44')), 30)))
    e['theta'] = max(10, int(th.quantize(Decimal(1), ROUND_HALF_EVEN)))


def gibbs(e, H, P, T):
    """G (kJ) of an end-member of the fixture at P kbar, T K, with enthalpy H."""
    a, b, c, d = e['cp_']
    Hcp = a * (T - TR) + b / 2 * (T**2 - TR**2) - c * (1 / T - 1 / TR) + 2 * d * (mp.sqrt(T) - mp.sqrt(TR))
    Scp = a * mp.log(T / TR) + b * (T - TR) - c / 2 * (1 / T**2 - 1 / TR**2) - 2 * d * (1 / mp.sqrt(T) - 1 / mp.sqrt(TR))
    K, K1, K2 = e['K_']
    V = e['V_']
    if K == 0:
        Gv = V * P
    else:
        at = (1 + K1) / (1 + K1 + K * K2)
        bt = (K1 + K1**2 - K * K2) / (K * (1 + K1))
        ct = (1 + K1 + K * K2) / (K1**2 + K1 - K * K2)
        th = e['theta']
        u0 = th / TR
        xi0 = u0**2 * mp.e**u0 / (mp.e**u0 - 1)**2
        Pth = e['a0_'] * K * th / xi0 * (1 / (mp.e**(th / T) - 1) - 1 / (mp.e**u0 - 1))
        Gv = V * ((1 - at) * P + at * ((1 - bt * Pth)**(1 - ct) - (1 + bt * (P - Pth))**(1 - ct)) / (bt * (ct - 1)))
    return H - T * e['S_'] + Hcp - T * Scp + Gv


def heatcontent(e, T):
    a, b, c, d = e['cp_']
    h = b * (T**2 - TR**2) / 2 + a * (T - TR) - c * (1 / T - 1 / TR) + 2 * d * (mp.sqrt(T) - mp.sqrt(TR))
    if 'landau' in e:
        tc, smax = mp.mpf(e['landau'][0]), mp.mpf(e['landau'][1])
        if T > tc:
            h += 2 * smax * tc / 3
        else:
            q0, q = mp.sqrt(1 - TR / tc), mp.sqrt(1 - T / tc)
            h += tc * smax * ((q**3 - q0**3) / 3 - (q - q0))
    return h


# ---- experiments ---------------------------------------------------------------------------
OXCAL = [  # used, names, coefficients, hcal, sd, T
    (True, ['ky', 'cor', 'q'], [-1, 1, 1], '-11.30', '1.10', '975'),
    (False, ['and', 'cor', 'q'], [-1, 1, 1], '-10.00', '1.50', '975'),
    (True, ['sill', 'cor', 'q'], [-1, 1, 1], '0.70', '0.80', '298'),
]


def brackets(*rows):
    return [dict(used=code == 1, P=mp.mpf(P), T=mp.mpf(T) + 273, x=mp.mpf(0), comp=comp)
            for code, P, T, comp in rows]


def xp_records(code1first=False):
    """Records 1..7: reaction, brackets, rfac, label, kind of activities."""
    recs = [
        dict(used=True, names=['ky', 'and'], coef=[-1, 1], rfac=1, label='ky-and pair ',
             br=brackets((0, '3.0', '460', None), (1, '3.0', '500', None), (0, '5.0', '650', None), (1, '5.0', '700', None))),
        dict(used=True, names=['and', 'sill'], coef=[-1, 1], rfac=1, label='and-sill ',
             br=brackets((0, '3.0', '390', None), (1, '3.0', '440', None), (1, '4.0', '400', None))),
        dict(used=False, names=['ky', 'sill'], coef=[-1, 1], rfac=1, label='not used ',
             br=brackets((1, '6.0', '640', None), (0, '6.0', '570', None))),
        dict(used=True, names=['pa', 'pc'], coef=[-1, 1], rfac=2, label='pa in pp ', pp=True,
             br=brackets((0, '8.0', '480', '0.56'), (1, '8.0', '560', '0.52'))),
        dict(used=True, names=['pb', 'pc'], coef=[-1, 1], rfac=1, label='pb in pp ', pp=True,
             br=brackets((0, '8.0', '480', '0.60'), (1, '8.0', '560', '0.66'))),
    ]
    for r in recs:
        r['multi'] = False
    for names in (['pa', 'pc'], ['pb', 'pc']):
        loop = [(0, '8.0', '600', None), (1, '8.0', '660', None)]
        recs.append(dict(used=True, names=names, coef=[-1, 1], rfac=1, label='pp loop', multi=True, pp=True,
                         br=brackets(*(loop[::-1] if code1first else loop))))
    return recs


def activities(rec, b):
    """Activities of the reaction end-members at a bracket: 1 for a pure phase,
    from x = x(pb) of pp for pa (1 - x) and pb (x)."""
    x = b.get('xpp')
    if x is None and b['comp'] is not None:
        x = mp.mpf(b['comp'])
    out = []
    for n in rec['names']:
        if n == 'pa':
            out.append(1 - x)
        elif n == 'pb':
            out.append(x)
        else:
            out.append(mp.mpf(1))
    return out


def reaction_dg(rec, Hs, P, T):
    return sum(c * gibbs(EM[IDX[n]], Hs[IDX[n]], P, T) for n, c in zip(rec['names'], rec['coef']))


def affinity(rec, b, Hs, P, T):
    g = reaction_dg(rec, Hs, P, T)
    A = g + R * T * b['lnq']
    dAdT = (reaction_dg(rec, Hs, P, T + mp.mpf('0.1')) - g) / mp.mpf('0.1') + R * b['lnq']
    dAdP = (reaction_dg(rec, Hs, P + mp.mpf('0.001'), T) - g) / mp.mpf('0.001')
    return A, dAdP, dAdT


def f_spread(t):
    return mp.mpf('0.887') + mp.mpf('0.194') * t + mp.mpf('0.0973') * t * t


def assembly_pairs(br):
    for i, b in enumerate(br):
        b['tpair'] = b['ppair'] = False
        if i == 0:
            continue
        p = br[i - 1]
        if p['tpair'] or p['ppair'] or b['used'] == p['used']:
            continue
        b['tpair'] = b['P'] == p['P'] and b['x'] == p['x']
        b['ppair'] = b['T'] == p['T'] and b['x'] == p['x']


def median(v):
    v = sorted(v)
    n = len(v)
    return v[n // 2] if n % 2 else (v[n // 2 - 1] + v[n // 2]) / 2


def interval(rec):
    """The interval of a record; a record with reaction lines whose pairs mostly have
    the code-1 line at the lower H* has its codes read inverted."""
    br = rec['br']
    pairs = [(br[i - 1], br[i]) for i in range(1, len(br)) if br[i]['tpair'] or br[i]['ppair']]
    wrong = sum(1 for p, b in pairs if (b if b['used'] else p)['hstar'] < (p if b['used'] else b)['hstar'])
    inverted = rec['multi'] and 2 * wrong > len(pairs)
    wsum, ts = mp.mpf(0), []
    for p, b in pairs:
        s = b['sdh'] + p['sdh']
        above, below = (b, p) if b['used'] != inverted else (p, b)
        t = (above['hstar'] - below['hstar']) / s
        w = f_spread(t) * s / 2
        wsum += 1 / w**2
        ts.append(t)
    tmin = mp.mpf('1.5') if not ts else min(max(min(ts), 1), mp.mpf('1.5'))
    wsum = mp.sqrt(wsum) if ts else mp.mpf(0)
    used = [b for b in br if b['used'] != inverted]
    other = [b for b in br if b['used'] == inverted]
    iu = min(used, key=lambda b: b['hstar'])
    io = max(other, key=lambda b: b['hstar'])
    umin, nmax = iu['hstar'], io['hstar']
    sdmean = (io['sdh'] + iu['sdh']) / 2
    g = (umin - nmax) / (2 * sdmean)
    gap, hlow, hhigh = g, nmax, umin
    nn, nu = len(other), len(used)
    if g >= tmin:
        cls, m = 1, (umin + nmax) / 2
    elif nn <= 2 and nu <= 2:
        cls, g, m = 2, tmin, (umin + nmax) / 2
    else:
        if nn > 2:
            hlow = median([b['hstar'] for b in other])
        if nu > 2:
            hhigh = median([b['hstar'] for b in used])
        g2 = (hhigh - hlow) / (2 * sdmean)
        m = (hhigh + hlow) / 2
        if g > 0 or (umin >= hlow and hhigh >= nmax):
            cls, g = 3, tmin
            d1, d2 = nmax - hlow, hhigh - umin
            c3 = (2 * sdmean * tmin + nmax - umin) / (d1 + d2)
            m = ((d2 - d1) * c3 + umin + nmax) / 2
        elif umin < hlow and hhigh < nmax:
            cls, g = 4, mp.mpf(2)
        elif g2 > tmin:
            cls, g = 5, g2
        else:
            cls, g = 6, tmin
    rec.update(hclass=cls, gap=gap, sdmean=sdmean, wsum=wsum, tmin=tmin, inverted=inverted, ts=ts,
               hlow=m - sdmean * f_spread(g), hhigh=m + sdmean * f_spread(g))


def solve_pp(Hs, P, T0):
    """T and x(pb) of pa + pb in pp with pc at P: sum of the two activities 1."""
    def f(T):
        gc = gibbs(EM[IDX['pc']], Hs[IDX['pc']], P, T)
        return (mp.e**((gc - gibbs(EM[IDX['pa']], Hs[IDX['pa']], P, T)) / (R * T))
                + mp.e**((gc - gibbs(EM[IDX['pb']], Hs[IDX['pb']], P, T)) / (R * T)) - 1)
    T = mp.findroot(f, T0)
    gc = gibbs(EM[IDX['pc']], Hs[IDX['pc']], P, T)
    x = mp.e**((gc - gibbs(EM[IDX['pb']], Hs[IDX['pb']], P, T)) / (R * T))
    return T, x


def assemble(recs, Hs, sdh, iteration, fit=None):
    rows = []  # (coefficients by end-member index, y, sd)
    for k, e in enumerate(EM):
        if float(e['sdH']) < 99:
            y = e['H_'] if iteration == 1 else Hs[k]
            s = max(e['sdH_'], mp.mpf('0.0001')) if iteration == 1 else sdh[k]
            rows.append(({k: 1}, y, s))
    ox = []
    for used, names, coef, hcal, sd, T in OXCAL:
        h298 = mp.mpf(hcal)
        if mp.mpf(T) > mp.mpf('298.2'):
            h298 += sum(c * heatcontent(EM[IDX[n]], mp.mpf(T)) for n, c in zip(names, coef))
        ox.append(h298)
        if used:
            rows.append(({IDX[n]: -c for n, c in zip(names, coef)}, h298, mp.mpf(sd)))
    nxprow0 = len(rows)
    for rec in recs:
        if rec['multi']:
            # compositions unknown: each bracket solved for T and x(pp) at its P (the loop's
            # two lines share their P, so a pair solved once gives the same point), with the
            # enthalpies as read in the first iteration and the last fit in a later one
            for b in rec['br']:
                b['xpp'] = solve_pp(Hs if iteration == 1 else fit, b['P'], b['T'])[1]
        for b in rec['br']:
            acts = activities(rec, b)
            b['acts'] = acts
            b['lnq'] = sum(c * mp.log(a) for c, a in zip(rec['coef'], acts))
        assembly_pairs(rec['br'])
        dh = sum(c * Hs[IDX[n]] for n, c in zip(rec['names'], rec['coef']))
        for b in rec['br']:
            A, dAdP, dAdT = affinity(rec, b, Hs, b['P'], b['T'])
            b['hstar'] = dh - A
            sdp = mp.mpf('0.01') * b['P']
            var = (mp.mpf('2.5') * dAdT)**2 + (sdp * dAdP)**2
            for c, a in zip(rec['coef'], b['acts']):
                if a < 1:
                    var += (mp.mpf('0.01') * c * R * b['T'])**2
            b['sdh'] = 2 * mp.sqrt(var)
        interval(rec)
        if rec['used']:
            y = (rec['hlow'] + rec['hhigh']) / 2
            sd = rec['rfac'] / rec['wsum'] if rec['wsum'] > 0 else (rec['hhigh'] - rec['hlow']) * rec['rfac'] / 2
            rows.append(({IDX[n]: c for n, c in zip(rec['names'], rec['coef'])}, y, sd))
            rec['row'] = len(rows) - nxprow0
    return rows, nxprow0, ox


def lsq(rows, n):
    """Exact weighted least squares in rational numbers from the rows as given."""
    fr = lambda v: Fraction(mp.nstr(v, 35))
    N = [[Fraction(0)] * n for _ in range(n)]
    rhs = [Fraction(0)] * n
    data = [({k: Fraction(c) for k, c in co.items()}, fr(y), fr(s)) for co, y, s in rows]
    for co, y, s in data:
        w = 1 / (s * s)
        for i, ci in co.items():
            rhs[i] += ci * y * w
            for j, cj in co.items():
                N[i][j] += ci * cj * w
    A = [N[i][:] + [Fraction(int(i == j)) for j in range(n)] for i in range(n)]
    for col in range(n):
        p = next(i for i in range(col, n) if A[i][col] != 0)
        A[col], A[p] = A[p], A[col]
        pv = A[col][col]
        A[col] = [v / pv for v in A[col]]
        for i in range(n):
            if i != col and A[i][col] != 0:
                f = A[i][col]
                A[i] = [a - f * b for a, b in zip(A[i], A[col])]
    C = [row[n:] for row in A]
    theta = [sum(C[i][j] * rhs[j] for j in range(n)) for i in range(n)]
    S = sum(((y - sum(c * theta[k] for k, c in co.items())) / s)**2 for co, y, s in data)
    m = len(rows)
    sig2 = S / (m - n) if m > n else S
    hat = [sum(ci * C[i][j] * cj for i, ci in co.items() for j, cj in co.items()) / (s * s) for co, y, s in data]
    tm = lambda v: mp.mpf(v.numerator) / v.denominator
    return [tm(t) for t in theta], [[tm(v) for v in row] for row in C], tm(sig2), [tm(h) for h in hat]


# ---- number texts ----------------------------------------------------------------------------
def fixed(x, d):
    """x with d decimals, rounded half to even; the sign of x below 0 stays on a value
    that rounds to 0 (below 1e-12 it is 0)."""
    if abs(x) < mp.mpf('1e-12'):
        x = mp.mpf(0)
    q = Decimal(mp.nstr(x, 35, strip_zeros=False)).quantize(Decimal(1).scaleb(-d), ROUND_HALF_EVEN)
    return ('-' if x < 0 else '') + format(abs(q), 'f')


def realstring(d, x):
    """Fixed form of the program's real text: "0" below 1e-12."""
    if abs(x) < mp.mpf('1e-12'):
        return '0'
    return fixed(x, d)


def whole(x):
    return str(int(Decimal(mp.nstr(x, 35, strip_zeros=False)).quantize(Decimal(1), ROUND_HALF_EVEN))) \
        if abs(x) >= mp.mpf('1e-12') else '0'


def rj(s, w):
    return s.rjust(w)


def rf(x, w, d):  # a field of the report (real text)
    return rj(realstring(d, x), w)


def rw(x, w, d):  # r(w,d) of the files
    return rj(fixed(x, d), w)


# ---- the run -----------------------------------------------------------------------------------
def run(case, iterations=None, judge=True):
    recs = xp_records(case == 'code1')
    if case in ('two', 'one'):
        recs = recs[:5]
    if case == 'asked':
        for r in recs:
            r['rfac'] = 1
    if iterations is None:
        iterations = 2 if case == 'two' else 1
    n = len(EM)
    Hs = [e['H_'] for e in EM]
    sdh = [e['sdH_'] for e in EM]
    out = {'iterations': []}
    theta = None
    for it in range(1, iterations + 1):
        rows, nxprow0, ox = assemble(recs, Hs, sdh, it, theta)
        theta, C, sig2, hat = lsq(rows, n)
        out['iterations'].append('%d: %s' % (it, realstring(3, mp.sqrt(sig2))))
        last = it == iterations
        for k, e in enumerate(EM):
            s0 = e['sdH_']
            if last:
                Hs[k], sdh[k] = theta[k], mp.sqrt(sig2 * C[k][k])
            else:
                Hs[k] = e['H_'] if s0 < 99 else theta[k]
                sdh[k] = mp.mpf('0.0001') if s0 < mp.mpf('0.0001') else (s0 if s0 < 99 else mp.sqrt(C[k][k]))
        out.setdefault('sd_after', []).append(list(sdh))
    out.update(theta=theta, C=C, sig2=sig2, hat=hat, rows=rows, nxprow0=nxprow0, recs=recs, Hs=Hs, sdh=sdh, ox=ox)
    if judge and iterations == 1 and any(r['multi'] and r['used'] for r in recs):
        step, largest = probe(case)
        if largest > mp.mpf('1e-6') and step > mp.mpf('0.001'):
            out['iterations'] += ['not converged after 1 iteration: the compositions of its rows',
                                  '  were not solved with its fit; go on from ds-emr-i.txt']
    return out


def probe(case):
    """How far a second iteration moves the fit of one: sqrt(d' X'WX d / f) over its rows,
    and the largest change of an enthalpy (kJ)."""
    one, two = run(case, 1, False), run(case, 2, False)
    d = [a - b for a, b in zip(two['theta'], one['theta'])]
    s = sum(sum(c * d[k] for k, c in co.items())**2 / sd**2 for co, _, sd in two['rows'])
    return mp.sqrt(s / two['sig2']), max(abs(v) for v in d)


def newton_T(rec, b, Hs):
    """T of equilibrium at the bracket's P: Newton steps from its T, the step below 0.01 K."""
    T = b['T']
    for _ in range(13):
        A, dAdP, dAdT = affinity(rec, b, Hs, b['P'], T)
        dv = -A / dAdT
        T += dv
        if abs(dv) < mp.mpf('0.01'):
            return T, dAdP, dAdT
        if T < 273 or T > 3000:
            break
    return mp.mpf('136.5'), 0, 0


# ---- the texts ---------------------------------------------------------------------------------
def put(before, text, after):
    """A line as the channels get it: line ends before and after (0, 1, else 2)."""
    nl = lambda k: '\n' * (k if k in (0, 1) else 2)
    return nl(before) + text + nl(after)


def properties(res):
    s = put(2, 'Thermodynamic properties (units : kJ, K, kbar)', 2)
    head = ' ' * 8 + ''.join(rj(h, w) for h, w in zip(
        ['H', 'sd(H)', 'S', 'V', 'a', 'b', 'c', 'd', 'a0', 'K0', "K0'", "K0''", 'Tc', 'Smax', 'Vmax'],
        [10, 7, 8, 8, 8, 9, 9, 9, 7, 8, 7, 8, 7, 7, 7]))
    s += put(0, head, 1)
    for k, e in enumerate(EM):
        a, b, c, d = e['cp_']
        K, K1, K2 = e['K_']
        line = e['name'].ljust(8) + rf(res['Hs'][k], 10, 2) + rf(res['sdh'][k], 7, 2) + rf(e['S_'] * 1000, 8, 2) \
            + rf(e['V_'], 8, 3) + rf(a, 8, 4) + rf(b * 100000, 9, 4) + rf(c, 9, 1) + rf(d, 9, 4) \
            + rf(e['a0_'] * 100000, 7, 2) + rf(K, 8, 1) + rf(K1, 7, 2) + rf(K2, 8, 4)
        if 'landau' in e:
            tc, sm, vm = (mp.mpf(v) for v in e['landau'])
            line += rf(tc, 7, 0) + rf(sm * 1000, 7, 2) + rf(vm, 7, 4)
        s += put(0, line, 1)
    return s


def num(x):
    w = mp.nint(x)
    if abs(x - w) > mp.mpf('0.01'):
        return fixed(x, 1)
    return '' if w == 1 else whole(w)


ELNAME = {1: 'Si', 2: 'Ti', 3: 'Al', 4: 'Fe', 5: 'Mg', 6: 'Mn', 7: 'Ca', 8: 'Na', 9: 'K', 10: 'O', 11: 'H',
          12: 'C', 13: 'Cl', 14: 'e', 15: 'Ni', 16: 'Zr', 17: 'S', 18: 'Cu', 19: 'Cr'}
ORDER = [8, 9, 7, 5, 4, 6, 15, 16, 18, 19, 3, 2, 1, 12, 11, 17, 13, 10, 14]


def latexformula(e):
    pairs = [(code, mp.mpf(a)) for o in ORDER for code, a in e['pairs'] if code == o]
    return ''.join(ELNAME[code] + '$_{' + num(a) + '}$' for code, a in pairs)  # no H, O last pair here


def latex(res):
    s = put(2, '% ' + '-' * 46, 1) + put(0, '% end-member formulae', 2)
    s += put(0, '\\begin{tabular}{|p{1.5cm}p{3.5cm}p{4.5cm}|} \\hline', 1)
    for e in EM:
        s += put(0, e['name'] + ' & ' + e['formula'] + '  & ' + latexformula(e) + ' \\\\', 1)
    s += put(0, '\\hline \\end{tabular}', 1) + put(1, '% ' + '-' * 48, 1)
    s += put(2, '% ' + '-' * 46, 1) + put(0, '% thermodynamic properties (units : kJ, K, kbar)', 2)
    s += put(0, '\\scriptsize', 1) + put(0, '\\begin{tabular}{|l|rr|rr|rrrr|rrrr|r|} \\hline', 1)
    h1 = ' ' * 8 + rj('& $\\Delta_{\\rm f}H$ &', 10) + rj('$\\sigma(\\Delta_{\\rm f}H)$ &', 7) + rj('$S$ &', 8) \
        + rj('$V$ &', 8) + '$C_P$ & & & &'.ljust(35) + rj('$\\alpha\\, \\kappa$ &', 7) + ' & & & $\\ell$'.ljust(23) + '  \\\\'
    h2 = ' ' * 41 + rj('& & & & & a &', 8) + rj('b &', 9) + rj('c &', 9) + rj('d &', 9) + rj('$\\alpha_0$ &', 7) \
        + rj('$\\kappa_0$ &', 8) + rj("$\\kappa_0'$ &", 7) + rj("$\\kappa_0''$ &", 8) + '  \\\\ \\hline'
    s += put(0, h1, 1) + put(0, h2, 1)
    for k, e in enumerate(EM):
        a, b, c, d = e['cp_']
        K, K1, K2 = e['K_']
        vals = [rf(res['Hs'][k], 10, 2), rf(res['sdh'][k], 7, 2), rf(e['S_'] * 1000, 8, 2), rf(e['V_'], 8, 3),
                rf(a, 8, 4), rf(b * 100000, 9, 4), rf(c, 9, 1), rf(d, 9, 4), rf(e['a0_'] * 100000, 7, 2),
                rf(K, 8, 1), rf(K1, 7, 2), rf(K2, 8, 4)]
        line = e['name'].ljust(8) + ''.join(' & ' + v for v in vals) + (' &  1' if 'landau' in e else ' & ')
        s += put(0, line + '  \\\\', 1)
    s += put(0, '\\hline \\end{tabular}', 1) + put(1, '% ' + '-' * 48, 1)
    side = [('\\begin{tabular}{|l|rrr|} \\hline',
             rj('landau & $Tc$ &', 7) + rj('$S_{\\rm max}$ &', 7) + rj('$V_{\\rm max}$', 7),
             [e['name'].ljust(8) + ' & ' + rf(mp.mpf(e['landau'][0]), 7, 0) + ' & '
              + rf(mp.mpf(e['landau'][1]) * 1000, 7, 2) + ' & ' + rf(mp.mpf(e['landau'][2]), 7, 4)
              for e in EM if 'landau' in e]),
            ('\\begin{tabular}{|l|rrrrrr|} \\hline',
             rj('sf & $\\Delta H$ &', 7) + rj('$\\Delta V$ &', 7) + rj('$W$ &', 7) + rj('$W_V$ &', 7)
             + rj('$n$ &', 5) + rj('fac', 5), []),
            ('\\begin{tabular}{|l|r|} \\hline', rj('melt & $d\\kappa_0/dT$', 7), []),
            ('\\begin{tabular}{|l|r|} \\hline', rj('aq & $C_{P,\\rm aq}$', 7), [])]
    for tab, head, rows in side:
        s += put(0, '\\scriptsize', 1) + put(0, tab, 1) + put(0, head + '  \\\\ \\hline', 1)
        s += ''.join(put(0, r + '  \\\\', 1) for r in rows)
        s += put(0, '\\hline \\end{tabular}', 1) + put(1, '% ' + '-' * 46, 1)
    return s


def calorimetry(res):
    s = put(2, 'Direct calorimetry', 2) + put(0, ' ' * 6 + rj('value', 10) + rj('sd', 7) + rj('e*', 7) + rj('hat', 7), 1)
    r = 0
    for k, e in enumerate(EM):
        if float(e['sdH']) >= 99:
            continue
        r += 1
        s += put(0, e['name'].ljust(6) + rf(e['H_'], 10, 2) + rf(e['sdH_'], 7, 2)
                 + rf((e['H_'] - res['Hs'][k]) / e['sdH_'], 7, 2) + rf(res['hat'][r - 1], 7, 2), 1)
    s += put(2, 'Oxide calorimetry', 2)
    s += put(0, ' ' * 6 + ''.join(rj(h, w) for h, w in zip(['T', 'H(cal)', 'sd', 'H(298)', 'e*', 'hat'],
                                                            [5, 9, 6, 9, 7, 7])), 1)
    for (used, names, coef, hcal, sd, T), h298 in zip(OXCAL, res['ox']):
        if not used:
            continue
        r += 1
        hfit = sum(c * res['Hs'][IDX[n]] for n, c in zip(names, coef))
        s += put(0, names[0].ljust(6) + rj(whole(mp.mpf(T) - 273), 5) + rf(mp.mpf(hcal), 9, 1) + rf(mp.mpf(sd), 6, 1)
                 + rf(h298, 9, 1) + rf((h298 + hfit) / mp.mpf(sd), 7, 1) + rf(res['hat'][r - 1], 7, 2), 1)
    return s


def text(rec):
    neg = [n for n, c in zip(rec['names'], rec['coef']) if c < 0]
    pos = [n for n, c in zip(rec['names'], rec['coef']) if c > 0]
    return ' + '.join(neg) + ' = ' + ' + '.join(pos)


def table_pairs(rec):
    """Pairs of the table: opposite codes, same P (or T, or P and T), x(CO2) and ln K;
    an equilibrium with reaction lines pairs as its equilibrium was solved, whatever
    the ln K (the two brackets of the unknown-composition equilibrium were solved
    apart in the first iteration, so their ln K differ in the solver's last digits)."""
    br = rec['br']
    for i, b in enumerate(br):
        b['sameP'] = b['sameT'] = b['samePT'] = False
        if i == 0:
            continue
        p = br[i - 1]
        if p['sameP'] or p['sameT'] or p['samePT'] or b['used'] == p['used']:
            continue
        lnk = b['lnq'] == p['lnq'] or rec['multi']
        b['sameP'] = b['P'] == p['P'] and b['x'] == p['x'] and lnk
        b['sameT'] = b['T'] == p['T'] and b['x'] == p['x'] and lnk
        b['samePT'] = b['P'] == p['P'] and b['T'] == p['T'] and b['x'] == p['x']


def summary(res, rec, item, own):
    two = lambda v: realstring(2, v)
    cH = 'cH = ' + two(rec['dh']) + ' (sd  ' + two(rec['sddh']) + ')'
    rfac = mp.mpf(rec['rfac'])
    factor = '' if abs(rfac - 1) < mp.mpf('0.01') else (whole(rfac) if abs(rfac - mp.nint(rfac)) < mp.mpf('0.01')
                                                        else realstring(2 if own else 1, rfac))
    if not rec['used']:
        return ' ** NOT USED **' if item == 1 else (cH if own else cH + ' ' + factor)
    if item == 1:
        mid, width = (rec['hlow'] + rec['hhigh']) / 2, rec['hhigh'] - rec['hlow']
        s = str(rec['hclass']).ljust(2) + '(' + two(rec['hlow']) + ' <-> ' + two(rec['hhigh']) + ')'
        t = rec['wsum']
        return s + ('  (' + two(mid) + ', ' + two(width * rfac / 2) + ')@' if t == 0 else
                    '  (' + two(mid) + ', ' + two(rfac / t) + ', ' + two(width * t / 2) + ')')
    if item == 2:
        return cH + ' ' + factor
    if item == 3:
        if rec['dh'] < rec['hlow']:
            return 'too low ' + ('but OK' if (rec['hlow'] - rec['dh']) / rec['sddh'] < 2 else '')
        if rec['dh'] > rec['hhigh']:
            return 'too high ' + ('but OK' if (rec['dh'] - rec['hhigh']) / rec['sddh'] < 2 else '')
        return 'within bracket'
    return 'uH = ' + two(rec['sdmean']) + ', d/s = ' + realstring(1, rec['gap']) + ', h = ' \
        + two(res['hat'][res['nxprow0'] + rec['row'] - 1])


def table(res, s, rec):
    table_pairs(rec)
    phases = rec['multi']  # the equilibrium with a phase on its header line
    title = ('    ' if phases else '') + str(s) + ')  ' + text(rec) + '   (' + rec['label'].strip() + ')'
    if not rec['used']:
        title = '*  ' + str(s) + ')  ' + text(rec) + '   (' + rec['label'].strip() + ')'
    out = put(1, title, 2)
    out += put(0, rj('ln_K', 9) + rj('x(CO2)', 11) + rj('P(kbar)', 11) + ' ' + rj('T(C)', 9) + '  ' + rj('H(low)', 9)
               + rj('H(high)', 8) + rj('miss', 6) + rj('calc', 7) + rj('2sd', 6) + rj('summary', 15), 1)
    br, cH = rec['br'], rec['dh']
    nrows = 0
    items = 4 if rec['used'] else 2
    for i, b in enumerate(br):
        if b['sameP'] or b['sameT'] or b['samePT']:
            continue
        n = br[i + 1] if i + 1 < len(br) else None
        kind = 'single'
        if n is not None:
            kind = 'x' if n['samePT'] else ('T' if n['sameP'] else ('P' if n['sameT'] else 'single'))
        assert kind in ('single', 'T')  # the fixtures hold no P or x pairs
        # a pair in T of an equilibrium shows its code-0 line first
        left, right = (n, b) if kind == 'T' and phases and b['used'] else (b, n)
        if kind == 'T' and phases and realstring(2, b['lnq']) != realstring(2, n['lnq']):
            line = rf(left['lnq'], 6, 2) + rf(right['lnq'], 6, 2)
        else:
            line = (rj('0', 9) + '   ') if abs(b['lnq']) < mp.mpf('1e-6') else rf(b['lnq'], 9, 2) + '   '
        line += rj('-', 6) + ' ' + rf(b['P'], 9, 1) + '    '  # no fluid in any reaction here
        T = lambda br_: whole(br_['T'] - 273)
        if kind == 'T' and phases:
            line += rj(T(left), 5) + rj(T(right), 5) + rf(left['hstar'], 9, 2) + rf(right['hstar'], 8, 2)
        elif b['used']:
            line += ' ' * 5 + rj(T(b), 5) + ' ' * 9 + rf(b['hstar'], 8, 2)
        else:
            line += rj(T(b), 5) + (rj(T(n), 5) if kind == 'T' else ' ' * 5) + rf(b['hstar'], 9, 2) \
                + (rf(n['hstar'], 8, 2) if kind == 'T' else ' ' * 8)
        miss = ''
        if phases:
            if kind != 'single':
                # from the code-0 bracket below to the code-1 one above
                lo, hi = (n, b) if b['used'] else (b, n)
                miss = realstring(2, cH - lo['hstar']) if lo['hstar'] > cH else \
                    (realstring(2, cH - hi['hstar']) if hi['hstar'] < cH else '')
            elif (b['hstar'] < cH) if b['used'] else (b['hstar'] > cH):
                miss = realstring(2, cH - b['hstar'])
        elif kind == 'T' and n['hstar'] < b['hstar']:
            miss = '<>'
        elif b['used']:
            d = int(whole(b['calct'] - b['T']))
            miss = '*' if b['calct'] < 274 else (str(d) if b['hstar'] < cH and d != 0 else '')
        else:
            d = int(whole(b['calct'] - b['T']))
            if b['hstar'] > cH and d != 0:
                miss = str(d)
            elif kind == 'T':
                dn = int(whole(b['calct'] - n['T']))
                miss = '*' if b['calct'] < 274 else (str(dn) if n['hstar'] < cH and dn != 0 else '')
        line += rj(miss, 7)
        calc = '*' if b['calct'] <= 273 else whole(b['calct'] - 273)
        sd2 = 2 * int(whole(b['sdtcalc']))
        line += rj(calc, 7) + rj(str(sd2) if sd2 > 0 else ('' if phases else '*'), 6)
        nrows += 1
        line += '   ' + (summary(res, rec, nrows, True) if nrows <= items else '')
        out += put(0, line, 1)
    for item in range(nrows + 1, items + 1):
        out += put(0, ' ' * 82 + summary(res, rec, item, False), 1)
    return out


REACTIONS = (put(1, '   2 reactions:', 1) + put(0, '       pa    pb    pc', 1) + put(0, '       -1     0     1', 1)
             + put(0, '       -1     1     0', 1))


def experiments(res):
    out = put(2, 'Experimental results', 1)
    recs, C, Hs = res['recs'], res['C'], res['Hs']
    for s, rec in enumerate(recs, 1):
        rec['dh'] = sum(c * Hs[IDX[n]] for n, c in zip(rec['names'], rec['coef']))
        v = sum(c1 * c2 * C[IDX[n1]][IDX[n2]] for n1, c1 in zip(rec['names'], rec['coef'])
                for n2, c2 in zip(rec['names'], rec['coef']))
        rec['sddh'] = 0 if v < 0 else mp.sqrt(v * res['sig2'])
        if not rec['multi']:
            for b in rec['br']:
                T, dAdP, dAdT = newton_T(rec, b, Hs)
                b['calct'] = T
                b['sdtcalc'] = 0 if dAdT == 0 or T <= 273 else abs(rec['sddh'] / dAdT)
        elif s == 6:
            out += put(1, '--begin' + '-' * 63, 1)
            out += put(1, 'univariant involving pp pc  (unknown comps)  (pp loop)', 1)
            out += REACTIONS
            out += put(1, rj('P(kbar)', 9) + ' ' + rj('T(C)', 9) + '  ' + rj('calc', 10) + rj('x(pp)', 10)
                       + rj('miss', 8), 1)
            b1, b2 = rec['br']
            # the second line pairs with the first in T (the assembly's pairs): it is
            # skipped, the first solved for T and x(pp) at its P; the line shows the
            # code-0 line's T, then the code-1 line's, whichever comes first
            T, x = solve_pp(Hs, b1['P'], b1['T'])
            lo, hi = (b2, b1) if b1['used'] else (b1, b2)
            # the miss only outside the bracket
            miss = '' if lo['T'] <= T <= hi['T'] else rj(whole(T - (hi['T'] if T > hi['T'] else lo['T'])), 8)
            out += put(0, rf(b1['P'], 8, 1) + '   ' + rj(whole(lo['T'] - 273), 5) + rj(whole(hi['T'] - 273), 5)
                       + rj(whole(T - 273), 10) + rf(x, 10, 4) + miss, 1)
            # the x(pp) the rows used, when the block shows another at its decimals
            if fixed(b1['xpp'], 4) != fixed(x, 4):
                out += put(0, "  the fit's rows at %s kbar, %s C used x(pp) %s" % (
                    fixed(b1['P'], 1), whole(b1['T'] - 273), fixed(b1['xpp'], 4)), 1)
            for r in recs[5:7]:
                r['br'][0]['calct'], r['br'][1]['calct'] = T, mp.mpf(273)
                for b in r['br']:
                    b['sdtcalc'] = 0
        out += table(res, s, rec)
        if rec['multi'] and s == 7:
            out += put(0, '--end' + '-' * 65, 1)
    return out


def dataset(res, name):
    theta, C, sig2 = res['theta'], res['C'], res['sig2']
    s = rj('8', 4) + "    don't fiddle with the numbers: you'll BREAK the dataset...\n  \n6\n"
    for k, e in enumerate(EM):
        a, b, c, d = e['cp_']
        K, K1, K2 = e['K_']
        s += rj(e['name'], 8) + rj('1', 4) + ''.join(rj(str(code), 3) + rw(mp.mpf(am), 9, 4) for code, am in e['pairs'])
        s += '  0\n' + rw(theta[k], 17, 2) + rw(e['S_'], 10, 5) + rw(e['V_'], 9, 4) + '\n'
        s += '    ' + rw(a, 11, 4) + rw(b, 15, 9) + rw(c, 10, 1) + rw(d, 10, 4) + '\n'
        s += rw(e['a0_'], 18, 7) + rw(K, 9, 2) + rw(K1, 9, 2) + rw(K2, 11, 5)
        if 'landau' in e:
            tc, sm, vm = (mp.mpf(v) for v in e['landau'])
            s += '    1' + rj(whole(tc), 7) + rw(sm, 10, 5) + rw(vm, 10, 4) + '\n'
        else:
            s += '    0\n'
    scale = -sum(theta[k] - 1000 * e['S_'] + 5 * e['V_'] for k, e in enumerate(EM)) / 10000 / len(EM)
    s += '\n' + rw(scale, 8, 4)
    count = 0
    for i in range(len(EM)):
        for j in range(i, len(EM)):
            v = sig2 * C[i][j]
            if count > 120:
                s += '\n'
                count = 0
            if abs(v) < mp.mpf('0.00005'):
                s += ' 0'
                count += 2
                continue
            a = abs(Decimal(fixed(v, 4)))
            w = 7 if a < 1 else 8 if a < 10 else 9 if a < 100 else 10 if a < 1000 else 11 if a < 10000 else \
                12 if a < 100000 else 16
            w += 1 if v < 0 else 0
            s += rw(v, w, 4)
            count += w
    return s + '\n\n' + name + ' produced at <stamp> (sigfit = ' + rw(mp.sqrt(sig2), 6, 3) + ')\n'


def clean(comment):
    if len(comment) <= 1:
        return ''
    t = comment.strip(' \t')
    if t.startswith('{'):
        t = t[1:]
        return t[:-1] if t.endswith('}') else t
    return t[2:] if t.startswith('%') else t


def emfile(res):
    s = ''
    for k, e in enumerate(EM):
        a, b, c, d = e['cp_']
        K, K1, K2 = e['K_']
        s += (e['name'].ljust(8) if len(e['name']) < 8 else e['name'] + ' ') + e['formula'] + '\n'
        s += '  ' + ''.join(rj(str(code), 2) + rw(mp.mpf(am), 8, 2) + '   ' for code, am in e['pairs']) + '  0\n'
        s += rj('1', 4) + rj(str(e['natoms']), 4) + '\n'
        hline = (rw(res['Hs'][k], 10, 2) + '     100') if e['sdH_'] > 99 else rw(e['H_'], 10, 2) + rw(e['sdH_'], 8, 2)
        s += hline + rj(str(e['code']), 4) + ' ' * 28 + '% ' + clean(e['hcom']) + '\n'
        s += rw(e['S_'], 10, 5) + rw(e['sdS_'], 10, 5) + ' ' * 30 + '% ' + clean(e['scom']) + '\n'
        s += rw(e['V_'], 10, 4) + ' ' * 40 + '% \n'
        s += rw(a, 9, 4) + rw(b, 15, 9) + rw(c, 10, 1) + rw(d, 10, 4) + ' ' * 6 + '% \n'
        s += rw(e['a0_'], 12, 7) + ' ' * 38 + '% \n'
        s += rw(K, 9, 2) + rw(K1, 6, 2) + rw(K2, 10, 4) + ' ' * 25 + '% \n'
        if 'landau' in e:
            tc, sm, vm = (mp.mpf(v) for v in e['landau'])
            s += rj(whole(tc), 6) + rw(sm, 9, 5) + rw(vm, 8, 4) + ' ' * 27 + '% \n'
        s += '\n'
    return s + '*\n'


if __name__ == '__main__':
    case, outdir = sys.argv[1], sys.argv[2]
    res = run(case)
    os.makedirs(outdir, exist_ok=True)
    props, lat = properties(res), latex(res)
    rest = calorimetry(res) + experiments(res)
    its = ''.join(put(1 if i == 0 else 0, t, 1) for i, t in enumerate(res['iterations']))
    if case in ('assembly', 'code1', 'asked'):
        step, largest = probe(case)
        print('a second iteration moves the fit by %s sd (at most %s kJ)' % (mp.nstr(step, 6), mp.nstr(largest, 6)))
    files = {
        'iterations': its,
        'main': its + props + rest,
        'log': its + props + lat + rest + put(1, 'writing data to "pg-ds6r.txt"', 1),
        'pg-ds6r.txt': dataset(res, 'pg-ds6r.txt'),
        'ds-emr-i.txt': emfile(res),
    }
    for name, body in files.items():
        with open(os.path.join(outdir, name), 'w') as f:
            f.write(body)
    sd = res['sd_after'][0]
    print('after the first update: sd(sill) =', mp.nstr(sd[IDX['sill']], 8), ' sd(q) =', mp.nstr(sd[IDX['q']], 8))
    print('theta =', [mp.nstr(t, 10) for t in res['theta']])
    print('sd =', [mp.nstr(t, 7) for t in res['sdh']])
    print('sigfit2 =', mp.nstr(res['sig2'], 10), ' rows', len(res['rows']))
