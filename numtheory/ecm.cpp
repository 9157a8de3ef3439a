// ECM stage 1 and stage 2 on the limb ring, and the curve scheduling.
#include "numtheory/ecm.h"

#include <algorithm>
#include <cstdio>
#include <numeric>

#include "numtheory/residues.h"

namespace {

using E = ModN::E;
constexpr int wheel = 2310;  // 2·3·5·7·11
constexpr int half_wheel = wheel / 2;

struct Point {
    E x, z;
};

// The plan every curve shares (read-only): the stage-1 exponent and the
// stage-2 pairing masks.
struct Plan {
    std::vector<Limb64> exponent;  // product of the prime powers <= B1
    int exponent_bits;
    std::vector<int> babies;  // odd j < 1155 prime to 2310
    int k0, k1;  // giant steps k·2310 for k0 <= k <= k1
    std::vector<std::uint8_t> mask;  // (k - k0)·babies + b: k·2310 ± j is a prime in (B1, B2]
};

// Steps of a loop between two stop checks: a check costs a load, a stage-1
// bit about ten products, so on long numbers every bit is checked.
struct StopEvery {
    int stride, left;
    explicit StopEvery(int stride_) : stride(stride_), left(stride_) {}
    template <class Stop>
    bool due(Stop& stop) {
        if (--left > 0) return false;
        left = stride;
        return stop();
    }
};

struct Curve {
    const ModN& R;
    E t1, t2, t3, t4, a24;  // a24 = (A + 2)/4
    explicit Curve(const ModN& ring)
        : R(ring), t1(ring.make()), t2(ring.make()), t3(ring.make()), t4(ring.make()), a24(ring.make()) {}

    Point make() const { return Point{R.make(), R.make()}; }

    // q = 2p: 2 squares, 3 products.
    void dbl(Point& q, const Point& p) {
        R.add(t1, p.x, p.z);
        R.sqr(t1, t1);  // (X+Z)²
        R.sub(t2, p.x, p.z);
        R.sqr(t2, t2);  // (X-Z)²
        R.sub(t3, t1, t2);  // 4XZ
        R.mul(q.x, t1, t2);
        R.mul(t4, a24, t3);
        R.add(t4, t4, t2);
        R.mul(q.z, t3, t4);
    }
    // The two cross products and squares of an addition: t2 = (sum)², t4 = (difference)².
    void cross(const Point& p, const Point& q) {
        R.sub(t1, p.x, p.z);
        R.add(t2, q.x, q.z);
        R.mul(t1, t1, t2);  // (Xp - Zp)(Xq + Zq)
        R.add(t3, p.x, p.z);
        R.sub(t4, q.x, q.z);
        R.mul(t3, t3, t4);  // (Xp + Zp)(Xq - Zq)
        R.add(t2, t1, t3);
        R.sub(t4, t1, t3);
        R.sqr(t2, t2);
        R.sqr(t4, t4);
    }
    // r = p + q, with d = p - q; r may be p or q, not d.
    void add(Point& r, const Point& p, const Point& q, const Point& d) {
        cross(p, q);
        R.mul(t1, d.z, t2);  // keep d readable until both are formed
        R.mul(r.z, d.x, t4);
        R.copy(r.x, t1);
    }
    // The same with d = (dx : 1): one product less.
    void add_z1(Point& r, const Point& p, const Point& q, const E& dx) {
        cross(p, q);
        R.mul(r.z, dx, t4);
        R.copy(r.x, t2);
    }
    // q = k·p by the ladder (bits[0:nbits) of k, limbs), p = (px : 1) when
    // pz is null; false when stopped.
    template <class Stop>
    bool ladder(Point& q, const Point& p, bool z1, const Limb64* k, int nbits, Stop stop) {
        Point r0 = make(), r1 = make();
        R.copy(r0.x, p.x);
        R.copy(r0.z, p.z);
        dbl(r1, p);
        StopEvery check(poll_stride(R.n, 10));
        for (int i = nbits - 2; i >= 0; --i) {
            Point& sum = (k[i >> 6] >> (i & 63)) & 1 ? r0 : r1;
            Point& twice = &sum == &r0 ? r1 : r0;
            if (z1) add_z1(sum, r0, r1, p.x);
            else add(sum, r0, r1, p);
            dbl(twice, twice);
            if (check.due(stop)) return false;
        }
        R.copy(q.x, r0.x);
        R.copy(q.z, r0.z);
        return true;
    }
};

int bit_length(const Limb64* x, int n) {
    while (n > 0 && x[n - 1] == 0) --n;
    return n == 0 ? 0 : 64 * (n - 1) + 64 - __builtin_clzll(x[n - 1]);
}

// Replaces every z[i] (i < count) by its inverse with one inversion and
// three products each (Montgomery's trick); false when one of them shares a
// factor with the modulus, and then `bad` is the product of all of them.
bool invert_all(const ModN& R, std::vector<E*>& z, E& bad) {
    const std::size_t count = z.size();
    std::vector<E> prefix(count, R.make());
    R.copy(prefix[0], *z[0]);
    for (std::size_t i = 1; i < count; ++i) R.mul(prefix[i], prefix[i - 1], *z[i]);
    E inv = R.make(), t = R.make();
    if (!R.invert(inv, prefix[count - 1])) {
        R.copy(bad, prefix[count - 1]);
        return false;
    }
    for (std::size_t i = count; i-- > 1;) {
        R.mul(t, inv, prefix[i - 1]);  // 1/z[i]
        R.mul(inv, inv, *z[i]);  // 1/(z[0]···z[i-1])
        R.copy(*z[i], t);
    }
    R.copy(*z[0], inv);
    return true;
}

// One curve with Suyama's sigma: stage 1 (z1 = Z of the result) and stage 2
// (acc = product of the cross differences).  False when stopped.  The
// points and the curve constant are normalised by inversions (a residue
// that is not invertible reveals the factor at once), which changes no gcd
// with N: every Z and difference is the unnormalised one times a unit.
template <class Stop>
bool run_curve(const ModN& R, const Plan& plan, std::int64_t sigma, E& z1, E& acc, Stop stop) {
    Curve c(R);
    R.set_int(acc, 1);
    E u = R.make(), v = R.make(), w = R.make(), s = R.make(), num = R.make(), den = R.make();
    R.set_int(s, sigma);
    R.sqr(u, s);
    R.set_int(w, 5);
    R.sub(u, u, w);  // u = sigma² - 5
    R.set_int(w, 4);
    R.mul(v, s, w);  // v = 4 sigma
    Point p = c.make();
    R.sqr(w, u);
    R.mul(p.x, w, u);  // u³
    R.sqr(w, v);
    R.mul(p.z, w, v);  // v³
    // (A + 2)/4 = (v - u)³(3u + v) / (16 u³ v)
    R.sub(w, v, u);
    R.sqr(s, w);
    R.mul(s, s, w);  // (v - u)³
    R.add(w, u, u);
    R.add(w, w, u);
    R.add(w, w, v);  // 3u + v
    R.mul(num, s, w);
    R.mul(den, p.x, v);  // u³ v
    for (int i = 0; i < 4; ++i) R.add(den, den, den);
    {
        std::vector<E*> zs{&p.z, &den};
        if (!invert_all(R, zs, z1)) return true;
    }
    R.mul(p.x, p.x, p.z);  // x = u³ / v³, z = 1
    R.set_int(p.z, 1);
    R.mul(c.a24, num, den);
    Point q = c.make();
    if (!c.ladder(q, p, true, plan.exponent.data(), plan.exponent_bits, stop)) return false;
    R.copy(z1, q.z);
    {
        // Q normalised; Z = 0 mod a prime of N is the stage-1 hit itself.
        E zq = q.z;
        std::vector<E*> zs{&zq};
        if (!invert_all(R, zs, acc)) return true;
        R.mul(q.x, q.x, zq);
        R.set_int(q.z, 1);
    }

    // Stage 2.  Baby steps j·Q for odd j < 1155, normalised: x_j.
    const int nb = int(plan.babies.size());
    std::vector<Point> baby;
    baby.reserve(std::size_t(nb));
    Point q2 = c.make(), prev = c.make(), cur = c.make(), nxt = c.make();
    c.dbl(q2, q);
    R.copy(prev.x, q.x);  // 1·Q
    R.copy(prev.z, q.z);
    c.add_z1(cur, q2, q, q.x);  // 3·Q
    std::size_t bi = 0;
    if (bi < plan.babies.size() && plan.babies[bi] == 1) {
        baby.push_back(Point{q.x, q.z});
        ++bi;
    }
    StopEvery check(poll_stride(R.n, 6));
    for (int j = 3; j < half_wheel && bi < plan.babies.size(); j += 2) {
        if (plan.babies[bi] == j) {
            baby.push_back(Point{cur.x, cur.z});
            ++bi;
        }
        c.add(nxt, cur, q2, prev);  // (j + 2)·Q, difference (j - 2)·Q
        std::swap(prev, cur);
        std::swap(cur, nxt);
        if (check.due(stop)) return false;
    }
    {
        std::vector<E*> zs;
        for (Point& b : baby) zs.push_back(&b.z);
        if (!invert_all(R, zs, acc)) return true;
        for (Point& b : baby) R.mul(b.x, b.x, b.z);
    }
    // Giant steps k·2310·Q from k0, all formed first, then normalised
    // together: x_G.
    Point g = c.make(), gprev = c.make(), gd = c.make(), gn = c.make();
    Limb64 dk = Limb64(wheel);
    if (!c.ladder(gd, q, true, &dk, bit_length(&dk, 1), stop)) return false;
    Limb64 kk = Limb64(plan.k0) * wheel;
    if (!c.ladder(g, q, true, &kk, bit_length(&kk, 1), stop)) return false;
    Limb64 kp = Limb64(plan.k0 - 1) * wheel;
    if (kp == 0) {
        // (k0 - 1)·2310·Q = O is not a usable difference; start one step later.
        kk = Limb64(plan.k0 + 1) * wheel;
        R.copy(gprev.x, g.x);
        R.copy(gprev.z, g.z);
        if (!c.ladder(g, q, true, &kk, bit_length(&kk, 1), stop)) return false;
    } else {
        if (!c.ladder(gprev, q, true, &kp, bit_length(&kp, 1), stop)) return false;
    }
    const int kstart = kp == 0 ? plan.k0 + 1 : plan.k0;
    // In chunks, so that long stage 2s keep the memory small.
    const int chunk = 512;
    std::vector<Point> giant;
    E t = R.make();
    StopEvery hits(poll_stride(R.n, 1, 128));
    for (int k0 = kstart; k0 <= plan.k1; k0 += chunk) {
        const int k1 = std::min(plan.k1, k0 + chunk - 1);
        giant.clear();
        for (int k = k0; k <= k1; ++k) {
            giant.push_back(Point{g.x, g.z});
            c.add(gn, g, gd, gprev);
            std::swap(gprev, g);
            std::swap(g, gn);
            if (check.due(stop)) return false;
        }
        std::vector<E*> zs;
        for (Point& G : giant) zs.push_back(&G.z);
        if (!invert_all(R, zs, t)) {
            R.mul(acc, acc, t);
            return true;
        }
        for (Point& G : giant) R.mul(G.x, G.x, G.z);
        // One product per pair: x_G - x_j vanishes mod p exactly when the
        // unnormalised cross difference X_G Z_j - X_j Z_G does.
        for (int k = k0; k <= k1; ++k) {
            const std::uint8_t* m = &plan.mask[std::size_t(k - plan.k0) * std::size_t((nb + 7) / 8)];
            const E& xg = giant[std::size_t(k - k0)].x;
            for (int b = 0; b < nb; ++b) {
                if (!((m[b >> 3] >> (b & 7)) & 1)) continue;
                R.sub(t, xg, baby[std::size_t(b)].x);
                R.mul(acc, acc, t);
                if (hits.due(stop)) return false;
            }
        }
    }
    return true;
}

Plan make_plan(double B1) {
    Plan plan;
    const std::uint64_t b1 = std::uint64_t(B1);
    const std::uint64_t b2 = b1 <= 1000000 ? 100 * b1 : 50 * b1;
    // Primes up to b2 + wheel (odd sieve).
    const std::uint64_t top = b2 + wheel;
    std::vector<std::uint8_t> comp(top / 2 + 1, 0);  // comp[i]: 2i + 1 is composite
    for (std::uint64_t i = 1; (2 * i + 1) * (2 * i + 1) <= top; ++i) {
        if (comp[i]) continue;
        const std::uint64_t p = 2 * i + 1;
        for (std::uint64_t k = p * p / 2; k <= top / 2; k += p) comp[k] = 1;
    }
    auto is_p = [&](std::uint64_t v) { return v == 2 || (v > 2 && (v & 1) && !comp[v / 2]); };
    // Stage-1 exponent.
    plan.exponent.assign(1, 1);
    auto mul = [&](std::uint64_t f) {
        Limb64 carry = 0;
        for (Limb64& l : plan.exponent) {
            U128 p = U128(l) * f + carry;
            l = Limb64(p);
            carry = Limb64(p >> 64);
        }
        if (carry) plan.exponent.push_back(carry);
    };
    for (std::uint64_t p = 2; p <= b1; ++p) {
        if (!is_p(p)) continue;
        std::uint64_t q = p;
        while (q <= b1 / p) q *= p;
        mul(q);
    }
    plan.exponent_bits = bit_length(plan.exponent.data(), int(plan.exponent.size()));
    for (int j = 1; j < half_wheel; j += 2)
        if (std::gcd(j, wheel) == 1) plan.babies.push_back(j);
    const int nb = int(plan.babies.size());
    plan.k0 = int(b1 / wheel) < 1 ? 1 : int(b1 / wheel);
    plan.k1 = int(b2 / wheel) + 1;
    const std::size_t row = std::size_t((nb + 7) / 8);
    plan.mask.assign(std::size_t(plan.k1 - plan.k0 + 1) * row, 0);
    for (int k = plan.k0; k <= plan.k1; ++k)
        for (int b = 0; b < nb; ++b) {
            std::uint64_t c = std::uint64_t(k) * wheel;
            std::uint64_t hi = c + std::uint64_t(plan.babies[std::size_t(b)]),
                          lo = c - std::uint64_t(plan.babies[std::size_t(b)]);
            bool hit = (hi > b1 && hi <= b2 && is_p(hi)) || (lo > b1 && lo <= b2 && is_p(lo));
            if (hit) plan.mask[std::size_t(k - plan.k0) * row + std::size_t(b >> 3)] |= std::uint8_t(1u << (b & 7));
        }
    return plan;
}

// gcd(v, N) for a form v (R is prime to N); empty when 1 or N.
std::vector<Digit> proper_gcd(const ModN& R, const E& v, const std::vector<Digit>& N) {
    std::vector<Digit> a(std::size_t(4 * R.n + 2), 0), b = N;
    int na = digits_from_limbs(v.v.data(), R.n, a.data());
    if (na == 0) return {};
    a.resize(std::max(std::size_t(na), N.size()) + 1, 0);
    int ng = nat_gcd(a.data(), na, b.data(), int(b.size()), nullptr);
    if (ng == 1 && a[0] == 1) return {};
    if (nat_cmp(a.data(), ng, N.data(), int(N.size())) == 0) return {};
    a.resize(std::size_t(ng));
    return a;
}

struct Result {
    bool done = false;
    E z1, acc;
};

long next_sigma = 11;  // Suyama's sigma of the next curve (main thread only)

}  // namespace

std::vector<Digit> ecm_factor(const std::vector<Digit>& N, double B1, int curves, FactorRun& run) {
    const ModN R(N.data(), int(N.size()));
    const Plan plan = make_plan(B1);
    const long first_sigma = next_sigma;
    next_sigma += curves;
    char line[100];
    const int nworkers = run.threads > 1 ? std::min(run.threads, curves) : 1;
    std::vector<Result> results(static_cast<std::size_t>(curves));
    for (Result& r : results) {
        r.z1 = R.make();
        r.acc = R.make();
    }
    if (nworkers <= 1) {
        for (int i = 0; i < curves; ++i) {
            Result& r = results[std::size_t(i)];
            run_curve(R, plan, first_sigma + i, r.z1, r.acc, [&] {
                run.poll();
                return false;
            });
            std::vector<Digit> f = proper_gcd(R, r.z1, N);
            if (f.empty()) f = proper_gcd(R, r.acc, N);
            if (!f.empty()) return f;
            std::snprintf(line, sizeof line, "ECM B1=%.0f, curve %d of %d", B1, i + 1, curves);
            run.progress(line);
        }
        return {};
    }
    // Workers take curves by an atomic counter; each has its own ring copy.
    std::atomic<int> next{0};
    std::vector<std::atomic<bool>> ready(static_cast<std::size_t>(curves));
    for (auto& f : ready) f = false;
    std::vector<ModN> rings(static_cast<std::size_t>(nworkers), R);
    WorkerPool pool;
    pool.start(nworkers, [&](int w, const std::atomic<bool>& stop) {
        const ModN& ring = rings[std::size_t(w)];
        for (;;) {
            int i = next.fetch_add(1);
            if (i >= curves || stop.load()) return;
            Result& r = results[std::size_t(i)];
            E z1 = ring.make(), acc = ring.make();
            if (!run_curve(ring, plan, first_sigma + i, z1, acc, [&] { return stop.load(std::memory_order_relaxed); }))
                return;
            r.z1 = z1;
            r.acc = acc;
            ready[std::size_t(i)].store(true, std::memory_order_release);
        }
    });
    int checked = 0;
    std::vector<char> seen(std::size_t(curves), 0);
    while (checked < curves) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        run.poll();
        for (int i = 0; i < curves; ++i) {
            if (seen[std::size_t(i)] || !ready[std::size_t(i)].load(std::memory_order_acquire)) continue;
            seen[std::size_t(i)] = 1;
            ++checked;
            std::vector<Digit> f = proper_gcd(R, results[std::size_t(i)].z1, N);
            if (f.empty()) f = proper_gcd(R, results[std::size_t(i)].acc, N);
            if (!f.empty()) {
                pool.join();
                return f;
            }
        }
        std::snprintf(line, sizeof line, "ECM B1=%.0f, %d of %d curves", B1, checked, curves);
        run.progress(line);
    }
    return {};
}
