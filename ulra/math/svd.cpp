#include "ulra/math/svd.h"

#include <cmath>
#include <vector>

#include "ulra/assert.h"

namespace ulra::math {

namespace {

// sqrt(a^2 + b^2) without destructive overflow or underflow.
double pythag(double a, double b) {
  const double absa = std::fabs(a);
  const double absb = std::fabs(b);
  if (absa > absb) {
    const double r = absb / absa;
    return absa * std::sqrt(1.0 + r * r);
  }
  if (absb > 0.0) {
    const double r = absa / absb;
    return absb * std::sqrt(1.0 + r * r);
  }
  return 0.0;
}

// |a| with the sign of b; the sign of 0 counts as positive.
double sign(double a, double b) {
  return b >= 0.0 ? std::fabs(a) : -std::fabs(a);
}

// a: m x n row-major (input, left vectors on return); w: n; v: n x n
// row-major; rv1: n doubles of work. Returns true when every value
// converged. M, N > 0 fix the sizes at compile time.
template <std::size_t M = 0, std::size_t N = 0>
bool golub_reinsch(double* a, std::size_t m_runtime, std::size_t n_runtime, double* w, double* v, double* rv1) {
  const std::size_t m = M ? M : m_runtime;
  const std::size_t n = N ? N : n_runtime;
  auto A = [&](std::size_t i, std::size_t j) -> double& { return a[i * n + j]; };
  auto V = [&](std::size_t i, std::size_t j) -> double& { return v[i * n + j]; };

  double g = 0.0, scale = 0.0, anorm = 0.0;
  std::size_t l = 0;
  // Householder reduction to bidiagonal form.
  for (std::size_t i = 0; i < n; ++i) {
    l = i + 1;
    rv1[i] = scale * g;
    g = 0.0;
    double s = 0.0;
    scale = 0.0;
    if (i < m) {
      for (std::size_t k = i; k < m; ++k) scale += std::fabs(A(k, i));
      if (scale != 0.0) {
        for (std::size_t k = i; k < m; ++k) {
          A(k, i) /= scale;
          s += A(k, i) * A(k, i);
        }
        const double f = A(i, i);
        g = -sign(std::sqrt(s), f);
        const double h = f * g - s;
        A(i, i) = f - g;
        for (std::size_t j = l; j < n; ++j) {
          double sum = 0.0;
          for (std::size_t k = i; k < m; ++k) sum += A(k, i) * A(k, j);
          const double fj = sum / h;
          for (std::size_t k = i; k < m; ++k) A(k, j) += fj * A(k, i);
        }
        for (std::size_t k = i; k < m; ++k) A(k, i) *= scale;
      }
    }
    w[i] = scale * g;
    g = 0.0;
    s = 0.0;
    scale = 0.0;
    if (i < m && i + 1 != n) {
      for (std::size_t k = l; k < n; ++k) scale += std::fabs(A(i, k));
      if (scale != 0.0) {
        for (std::size_t k = l; k < n; ++k) {
          A(i, k) /= scale;
          s += A(i, k) * A(i, k);
        }
        const double f = A(i, l);
        g = -sign(std::sqrt(s), f);
        const double h = f * g - s;
        A(i, l) = f - g;
        for (std::size_t k = l; k < n; ++k) rv1[k] = A(i, k) / h;
        for (std::size_t j = l; j < m; ++j) {
          double sum = 0.0;
          for (std::size_t k = l; k < n; ++k) sum += A(j, k) * A(i, k);
          for (std::size_t k = l; k < n; ++k) A(j, k) += sum * rv1[k];
        }
        for (std::size_t k = l; k < n; ++k) A(i, k) *= scale;
      }
    }
    anorm = std::max(anorm, std::fabs(w[i]) + std::fabs(rv1[i]));
  }
  // Accumulation of the right-hand transformations.
  for (std::size_t i = n; i-- > 0;) {
    if (i + 1 < n) {
      if (g != 0.0) {
        // Double division avoids a possible underflow.
        for (std::size_t j = l; j < n; ++j) V(j, i) = (A(i, j) / A(i, l)) / g;
        for (std::size_t j = l; j < n; ++j) {
          double s = 0.0;
          for (std::size_t k = l; k < n; ++k) s += A(i, k) * V(k, j);
          for (std::size_t k = l; k < n; ++k) V(k, j) += s * V(k, i);
        }
      }
      for (std::size_t j = l; j < n; ++j) V(i, j) = V(j, i) = 0.0;
    }
    V(i, i) = 1.0;
    g = rv1[i];
    l = i;
  }
  // Accumulation of the left-hand transformations.
  for (std::size_t i = std::min(m, n); i-- > 0;) {
    l = i + 1;
    g = w[i];
    for (std::size_t j = l; j < n; ++j) A(i, j) = 0.0;
    if (g != 0.0) {
      g = 1.0 / g;
      for (std::size_t j = l; j < n; ++j) {
        double s = 0.0;
        for (std::size_t k = l; k < m; ++k) s += A(k, i) * A(k, j);
        const double f = (s / A(i, i)) * g;
        for (std::size_t k = i; k < m; ++k) A(k, j) += f * A(k, i);
      }
      for (std::size_t j = i; j < m; ++j) A(j, i) *= g;
    } else {
      for (std::size_t j = i; j < m; ++j) A(j, i) = 0.0;
    }
    A(i, i) += 1.0;
  }
  // Diagonalisation of the bidiagonal form.
  for (std::size_t k = n; k-- > 0;) {
    for (int its = 1; its <= 30; ++its) {
      bool cancel = true;
      std::size_t split = k;
      for (std::size_t ll = k + 1; ll-- > 0;) {
        split = ll;
        // rv1[0] is always zero; testing l == 0 directly also keeps a NaN
        // anorm from reading w[-1].
        if (ll == 0 || std::fabs(rv1[ll]) + anorm == anorm) {
          cancel = false;
          break;
        }
        if (std::fabs(w[ll - 1]) + anorm == anorm) break;
      }
      l = split;
      if (cancel) {
        const std::size_t nm = l - 1;
        double c = 0.0, s = 1.0;
        for (std::size_t i = l; i <= k; ++i) {
          const double f = s * rv1[i];
          rv1[i] = c * rv1[i];
          if (std::fabs(f) + anorm == anorm) break;
          g = w[i];
          double h = pythag(f, g);
          w[i] = h;
          h = 1.0 / h;
          c = g * h;
          s = -f * h;
          for (std::size_t j = 0; j < m; ++j) {
            const double y = A(j, nm);
            const double z = A(j, i);
            A(j, nm) = y * c + z * s;
            A(j, i) = z * c - y * s;
          }
        }
      }
      double z = w[k];
      if (l == k) {  // converged
        if (z < 0.0) {
          w[k] = -z;
          for (std::size_t j = 0; j < n; ++j) V(j, k) = -V(j, k);
        }
        break;
      }
      if (its == 30) return false;
      // Shift from the bottom 2x2 minor.
      double x = w[l];
      const std::size_t nm = k - 1;
      double y = w[nm];
      g = rv1[nm];
      double h = rv1[k];
      double f = ((y - z) * (y + z) + (g - h) * (g + h)) / (2.0 * h * y);
      g = pythag(f, 1.0);
      f = ((x - z) * (x + z) + h * ((y / (f + sign(g, f))) - h)) / x;
      // Next QR transformation.
      double c = 1.0, s = 1.0;
      for (std::size_t j = l; j <= nm; ++j) {
        const std::size_t i = j + 1;
        g = rv1[i];
        y = w[i];
        h = s * g;
        g = c * g;
        z = pythag(f, h);
        rv1[j] = z;
        c = f / z;
        s = h / z;
        f = x * c + g * s;
        g = g * c - x * s;
        h = y * s;
        y *= c;
        for (std::size_t jj = 0; jj < n; ++jj) {
          x = V(jj, j);
          z = V(jj, i);
          V(jj, j) = x * c + z * s;
          V(jj, i) = z * c - x * s;
        }
        z = pythag(f, h);
        w[j] = z;  // the rotation can be arbitrary when z is zero
        if (z != 0.0) {
          z = 1.0 / z;
          c = f * z;
          s = h * z;
        }
        f = c * g + s * y;
        x = c * y - s * g;
        for (std::size_t jj = 0; jj < m; ++jj) {
          y = A(jj, j);
          z = A(jj, i);
          A(jj, j) = y * c + z * s;
          A(jj, i) = z * c - y * s;
        }
      }
      rv1[l] = 0.0;
      rv1[k] = f;
      w[k] = x;
    }
  }
  return true;
}

// Shell sort of w into decreasing order, columns of u (m x n) and v (n x n)
// moving along; su (m) and sv (n) are work space. Then sign normalisation.
template <std::size_t M = 0, std::size_t N = 0>
void reorder_columns(double* u, double* w, double* v, std::size_t m_runtime, std::size_t n_runtime, double* su,
                     double* sv) {
  const std::size_t m = M ? M : m_runtime;
  const std::size_t n = N ? N : n_runtime;
  std::size_t inc = 1;
  do {
    inc *= 3;
    inc++;
  } while (inc <= n);
  do {
    inc /= 3;
    for (std::size_t i = inc; i < n; ++i) {
      const double sw = w[i];
      for (std::size_t k = 0; k < m; ++k) su[k] = u[k * n + i];
      for (std::size_t k = 0; k < n; ++k) sv[k] = v[k * n + i];
      std::size_t j = i;
      while (w[j - inc] < sw) {
        w[j] = w[j - inc];
        for (std::size_t k = 0; k < m; ++k) u[k * n + j] = u[k * n + j - inc];
        for (std::size_t k = 0; k < n; ++k) v[k * n + j] = v[k * n + j - inc];
        j -= inc;
        if (j < inc) break;
      }
      w[j] = sw;
      for (std::size_t k = 0; k < m; ++k) u[k * n + j] = su[k];
      for (std::size_t k = 0; k < n; ++k) v[k * n + j] = sv[k];
    }
  } while (inc > 1);
  for (std::size_t k = 0; k < n; ++k) {
    std::size_t negative = 0;
    for (std::size_t i = 0; i < m; ++i)
      if (u[i * n + k] < 0.0) ++negative;
    for (std::size_t j = 0; j < n; ++j)
      if (v[j * n + k] < 0.0) ++negative;
    if (negative > (m + n) / 2) {
      for (std::size_t i = 0; i < m; ++i) u[i * n + k] = -u[i * n + k];
      for (std::size_t j = 0; j < n; ++j) v[j * n + k] = -v[j * n + k];
    }
  }
}

// The iteration turns NaN into zero singular values (pythag answers 0 for
// NaN) and would report success; non-finite input is refused up front.
bool all_finite(const double* a, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i)
    if (!std::isfinite(a[i])) return false;
  return true;
}

}  // namespace

void svd3::decompose() {
  valid = false;
  if (!all_finite(u.data(), 9)) return;
  double rv1[3];
  valid = golub_reinsch<3, 3>(u.data(), 3, 3, w.data(), v.data(), rv1);
}

void svd3::reorder() {
  double su[3], sv[3];
  reorder_columns<3, 3>(u.data(), w.data(), v.data(), 3, 3, su, sv);
}

void svdn::decompose() {
  const std::size_t m = u.get_row_size();
  const std::size_t n = u.get_col_size();
  valid = false;
  if (!ULRA_ASSERT(w.dimension() == n && v.get_row_size() == n && v.get_col_size() == n)) return;
  if (m == 0 || n == 0) {
    valid = true;
    return;
  }
  if (!all_finite(u.data(), m * n)) return;
  std::vector<double> rv1(n);
  valid = golub_reinsch(u.data(), m, n, w.data(), v.data(), rv1.data());
}

void svdn::reorder() {
  const std::size_t m = u.get_row_size();
  const std::size_t n = u.get_col_size();
  if (!ULRA_ASSERT(w.dimension() == n && v.get_row_size() == n && v.get_col_size() == n)) return;
  if (n == 0) return;
  std::vector<double> su(m), sv(n);
  reorder_columns(u.data(), w.data(), v.data(), m, n, su.data(), sv.data());
}

vectorn svdn::solve(const vectorn& b, double threshold) const {
  // u^T b, each component divided by its singular value or dropped.
  vectorn tmp = b * u;
  const std::size_t k = std::min(tmp.dimension(), w.dimension());
  for (std::size_t i = 0; i < k; ++i) {
    const double wi = w.data()[i];
    tmp.data()[i] = wi > threshold ? tmp.data()[i] / wi : 0.0;
  }
  return v * tmp;
}

}  // namespace ulra::math
