// Pollard-Brent rho on both residue rings.
#include "numtheory/rho.h"

#include "numtheory/residues.h"

namespace {

// Brent's variant: y runs ahead in powers of two, the differences |x - y|
// are multiplied into q and one gcd is taken per batch; when a batch gives
// the whole of n, it is walked again one step at a time.  Returns 0 when
// the walk with this c only gives n (or runs out of steps).
template <class R, class Gcd, class Poll>
bool brent(const R& ring, std::int64_t c0, long steps, Gcd gcd_with_n, Poll poll, int stride) {
    int left = stride;
    auto step = [&] {
        if (--left > 0) return;
        left = stride;
        poll();
    };
    typename R::E y = ring.make(), x = ring.make(), ys = ring.make(), q = ring.make(), c = ring.make(), t = ring.make();
    ring.set_int(c, c0);
    ring.set_int(y, 2);
    ring.set_int(q, 1);
    const long batch = 128;
    long done = 0;
    for (long r = 1; done < steps; r *= 2) {
        ring.copy(x, y);
        for (long i = 0; i < r; ++i) {
            ring.sqr(y, y);
            ring.add(y, y, c);
            step();
        }
        for (long k = 0; k < r && done < steps; k += batch) {
            ring.copy(ys, y);
            const long m = batch < r - k ? batch : r - k;
            for (long i = 0; i < m; ++i) {
                ring.sqr(y, y);
                ring.add(y, y, c);
                ring.sub(t, x, y);
                ring.mul(q, q, t);
                step();
            }
            done += m;
            int g = gcd_with_n(q);
            if (g == 1) continue;  // a proper factor
            if (g == 0) {
                poll();
                continue;  // gcd 1: go on
            }
            // gcd n: walk the batch again one step at a time.
            for (long i = 0; i < m; ++i) {
                ring.sqr(ys, ys);
                ring.add(ys, ys, c);
                ring.sub(t, x, ys);
                int h = gcd_with_n(t);
                if (h == 1) return true;
                if (h == 2) return false;
            }
            return false;
        }
        poll();
    }
    return false;
}

}  // namespace

std::uint64_t rho_factor_u64(std::uint64_t n) {
    if (n % 2 == 0) return 2;
    Mod64 ring(n);
    std::uint64_t found = 0;
    for (std::int64_t c = 1;; ++c) {
        auto g = [&](const Limb64& v) {
            Limb64 d = gcd_u64(v, n);
            if (d == 1) return 0;
            if (d == n) return 2;
            found = d;
            return 1;
        };
        if (brent(
                ring, c, 1L << 40, g, [] {}, 1 << 30))
            return found;
    }
}

std::vector<Digit> rho_factor_big(const std::vector<Digit>& N, long steps, void (*poll)(void*), void* ctx) {
    ModN ring(N.data(), int(N.size()));
    std::vector<Digit> found, a(std::size_t(4 * ring.n + 2)), b;
    auto g = [&](const ModN::E& v) {
        // gcd(v·R, N) = gcd(v, N): R is prime to the odd N.
        int na = digits_from_limbs(v.v.data(), ring.n, a.data());
        if (na == 0) return 2;
        b = N;
        std::vector<Digit> x(a.begin(), a.begin() + na);
        x.resize(std::max(x.size(), N.size()) + 1, 0);
        int ng = nat_gcd(x.data(), na, b.data(), int(b.size()), nullptr);
        if (ng == 1 && x[0] == 1) return 0;
        if (nat_cmp(x.data(), ng, N.data(), int(N.size())) == 0) return 2;
        found.assign(x.begin(), x.begin() + ng);
        return 1;
    };
    for (std::int64_t c = 1; c <= 3; ++c)
        if (brent(
                ring, c, steps, g, [&] { poll(ctx); }, poll_stride(ring.n, 2, 128)))
            return found;
    return {};
}
