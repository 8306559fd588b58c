// Math value types against plain structs written here with the same formulas: Transform3D and
// Basis products and inverses, and the common Vector3 operations. Each pair runs the same work
// over the same arrays of inputs; the "per_op" counter is the time of one operation.

#include "core/math/basis.h"
#include "core/math/transform_3d.h"
#include "core/math/vector3.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// Times engine math operations and their plain counterparts in batches of COUNT, so one benchmark
// iteration is 1024 operations. A single Inputs object, built on first use, holds the engine
// values and member-by-member copies of them as plain structs. Each benchmark passes run() a
// lambda that computes the result for one index; run() stores the results, keeps them observable
// and then sets the counters. Element i of a plain array has to mirror element i of its engine
// array, or a pair would no longer compute the same thing.
constexpr int COUNT = 1024;

// ---- Plain baselines ----

struct PlainVec3 {
	float x, y, z;
};

inline PlainVec3 add(const PlainVec3 &a, const PlainVec3 &b) {
	return { a.x + b.x, a.y + b.y, a.z + b.z };
}

inline float dot(const PlainVec3 &a, const PlainVec3 &b) {
	return a.x * b.x + a.y * b.y + a.z * b.z;
}

inline PlainVec3 cross(const PlainVec3 &a, const PlainVec3 &b) {
	// The order of the operands sets the sign: (1, 0, 0) with (0, 1, 0) gives (0, 0, 1), and
	// swapping them gives (0, 0, -1).
	return { a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x };
}

inline float length(const PlainVec3 &a) {
	return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
}

inline PlainVec3 normalized(const PlainVec3 &a) {
	const float l2 = a.x * a.x + a.y * a.y + a.z * a.z;
	// Keeps a zero vector from becoming 0 / 0, which is NaN. Vectors so small that their squares
	// underflow to 0 also return zero. Otherwise (3, 0, 4) has l2 = 25 and l = 5 and gives (0.6,
	// 0, 0.8).
	if (l2 == 0) {
		return { 0, 0, 0 };
	}
	const float l = std::sqrt(l2);
	return { a.x / l, a.y / l, a.z / l };
}

struct PlainMat3 {
	// Indexed as m[row][column]; plain_mat, multiply, inverse and xform all depend on this order.
	float m[3][3];
};

inline PlainMat3 multiply(const PlainMat3 &p_a, const PlainMat3 &p_b) {
	// References to the arrays, so the short names cost no copy.
	const float(&a)[3][3] = p_a.m;
	const float(&b)[3][3] = p_b.m;
	return { {
			{ a[0][0] * b[0][0] + a[0][1] * b[1][0] + a[0][2] * b[2][0], a[0][0] * b[0][1] + a[0][1] * b[1][1] + a[0][2] * b[2][1], a[0][0] * b[0][2] + a[0][1] * b[1][2] + a[0][2] * b[2][2] },
			{ a[1][0] * b[0][0] + a[1][1] * b[1][0] + a[1][2] * b[2][0], a[1][0] * b[0][1] + a[1][1] * b[1][1] + a[1][2] * b[2][1], a[1][0] * b[0][2] + a[1][1] * b[1][2] + a[1][2] * b[2][2] },
			{ a[2][0] * b[0][0] + a[2][1] * b[1][0] + a[2][2] * b[2][0], a[2][0] * b[0][1] + a[2][1] * b[1][1] + a[2][2] * b[2][1], a[2][0] * b[0][2] + a[2][1] * b[1][2] + a[2][2] * b[2][2] },
	} };
}

// Divides the adjugate by the determinant. The three cofactors of the first row serve twice, in
// the determinant and as the first column of the result. For a diagonal of 2, 4, 5, co0 is 20, the
// determinant 40 and s 1/40, which gives a diagonal of 0.5, 0.25, 0.2. The determinant has to be
// nonzero, as it is divided by directly.
inline PlainMat3 inverse(const PlainMat3 &a) {
	const float(&m)[3][3] = a.m;
	const float co0 = m[1][1] * m[2][2] - m[1][2] * m[2][1];
	const float co1 = m[1][2] * m[2][0] - m[1][0] * m[2][2];
	const float co2 = m[1][0] * m[2][1] - m[1][1] * m[2][0];
	const float s = 1 / (m[0][0] * co0 + m[0][1] * co1 + m[0][2] * co2);
	return { {
			{ co0 * s, (m[0][2] * m[2][1] - m[0][1] * m[2][2]) * s, (m[0][1] * m[1][2] - m[0][2] * m[1][1]) * s },
			{ co1 * s, (m[0][0] * m[2][2] - m[0][2] * m[2][0]) * s, (m[0][2] * m[1][0] - m[0][0] * m[1][2]) * s },
			{ co2 * s, (m[0][1] * m[2][0] - m[0][0] * m[2][1]) * s, (m[0][0] * m[1][1] - m[0][1] * m[1][0]) * s },
	} };
}

inline PlainVec3 xform(const PlainMat3 &a, const PlainVec3 &v) {
	return {
		a.m[0][0] * v.x + a.m[0][1] * v.y + a.m[0][2] * v.z,
		a.m[1][0] * v.x + a.m[1][1] * v.y + a.m[1][2] * v.z,
		a.m[2][0] * v.x + a.m[2][1] * v.y + a.m[2][2] * v.z,
	};
}

struct PlainXform {
	// A point p maps to basis * p + origin; the product and the inverse below both follow from
	// this.
	PlainMat3 basis;
	PlainVec3 origin;
};

inline PlainXform multiply(const PlainXform &a, const PlainXform &b) {
	// The result applies b first, then a: a(b(p)) = A * B * p + (A * b.origin + a.origin). That is
	// why b's origin goes through a's basis before a's origin is added.
	return { multiply(a.basis, b.basis), add(xform(a.basis, b.origin), a.origin) };
}

inline PlainXform affine_inverse(const PlainXform &a) {
	const PlainMat3 inv = inverse(a.basis);
	// Solving q = A * p + origin for p gives inv * q + inv * (-origin), so the negated origin must
	// pass through the inverted basis. A scale of 2 with origin (4, 0, 0) inverts to a scale of
	// 0.5 with origin (-2, 0, 0).
	return { inv, xform(inv, { -a.origin.x, -a.origin.y, -a.origin.z }) };
}

// ---- Inputs: the same pseudo-random values for both sides ----

struct Inputs {
	std::vector<Vector3> v1, v2;
	std::vector<Basis> b1, b2;
	std::vector<Transform3D> t1, t2;
	std::vector<PlainVec3> pv1, pv2;
	std::vector<PlainMat3> pb1, pb2;
	std::vector<PlainXform> pt1, pt2;

	// Draws the engine values first, then converts them in a second loop that takes nothing from
	// the generator. The fixed seed repeats the sequence on each run.
	Inputs() {
		uint32_t state = 12345;
		auto next = [&state]() {
			// Unsigned arithmetic wraps modulo 2^32, which the generator relies on.
			state = state * 1664525u + 1013904223u;
			// The shift leaves 24 bits, which a float holds exactly, so the result lies in [-2, 2)
			// with 2 itself excluded. The first state is 87628868; shifted it is 342300, which
			// gives about -1.918.
			return float(state >> 8) / float(1 << 24) * 4.0f - 2.0f;
		};
		// C++ leaves the evaluation order of function arguments open, so which draw becomes x may
		// depend on the compiler. Both sides still agree, because the plain arrays copy the
		// finished vectors instead of drawing again.
		auto vec = [&next]() { return Vector3(next(), next(), next()); };
		auto mat = [&vec]() {
			// Diagonally dominant, so every inverse is finite.
			Basis b(vec(), vec(), vec());
			b.rows[0].x += 5;
			b.rows[1].y += 5;
			b.rows[2].z += 5;
			return b;
		};
		for (int i = 0; i < COUNT; i++) {
			v1.push_back(vec());
			v2.push_back(vec());
			b1.push_back(mat());
			b2.push_back(mat());
			t1.push_back(Transform3D(mat(), vec()));
			t2.push_back(Transform3D(mat(), vec()));
		}
		// Braces do not allow narrowing, so this conversion depends on Vector3 components being
		// float.
		auto plain_vec = [](const Vector3 &v) { return PlainVec3{ v.x, v.y, v.z }; };
		auto plain_mat = [](const Basis &b) {
			PlainMat3 m;
			for (int r = 0; r < 3; r++) {
				m.m[r][0] = b.rows[r].x;
				m.m[r][1] = b.rows[r].y;
				m.m[r][2] = b.rows[r].z;
			}
			return m;
		};
		for (int i = 0; i < COUNT; i++) {
			pv1.push_back(plain_vec(v1[i]));
			pv2.push_back(plain_vec(v2[i]));
			pb1.push_back(plain_mat(b1[i]));
			pb2.push_back(plain_mat(b2[i]));
			pt1.push_back({ plain_mat(t1[i].basis), plain_vec(t1[i].origin) });
			pt2.push_back({ plain_mat(t2[i].basis), plain_vec(t2[i].origin) });
		}
	}
};

const Inputs &inputs() {
	// Benchmarks call this before their timed loop, so the cost of generating the inputs stays out
	// of the results.
	static const Inputs in;
	return in;
}

void set_counters(benchmark::State &state) {
	state.SetItemsProcessed(state.iterations() * COUNT);
	// kIsRate divides the operation count by the elapsed time and kInvert turns that into seconds
	// per operation: 2000 iterations are 2048000 operations, and over 0.002048 s they report 1 ns.
	state.counters["per_op"] = benchmark::Counter(double(state.iterations()) * COUNT, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Runs p_op over every index and keeps the results alive.
template <typename Result, typename Op>
void run(benchmark::State &state, Op p_op) {
	// Allocated before timing; the loop only overwrites existing elements, so Result must be
	// default constructible and assignable.
	std::vector<Result> out(COUNT);
	for (auto _ : state) {
		for (int i = 0; i < COUNT; i++) {
			out[i] = p_op(i);
		}
		// Exposes the buffer's address; together with the clobber after it, the compiler must
		// treat the stored results as read and cannot drop the computation.
		benchmark::DoNotOptimize(out.data());
		benchmark::ClobberMemory();
	}
	// Has to follow the loop, since the counters use the completed iteration count.
	set_counters(state);
}

// ---- Transform3D ----

void BM_Transform3D_Multiply(benchmark::State &state) {
	const Inputs &in = inputs();
	run<Transform3D>(state, [&](int i) { return in.t1[i] * in.t2[i]; });
}

void BM_Plain_Transform3D_Multiply(benchmark::State &state) {
	const Inputs &in = inputs();
	// The argument types pick the PlainXform overload of multiply, which calls the PlainMat3 one
	// for the basis.
	run<PlainXform>(state, [&](int i) { return multiply(in.pt1[i], in.pt2[i]); });
}

void BM_Transform3D_AffineInverse(benchmark::State &state) {
	const Inputs &in = inputs();
	run<Transform3D>(state, [&](int i) { return in.t1[i].affine_inverse(); });
}

void BM_Plain_Transform3D_AffineInverse(benchmark::State &state) {
	const Inputs &in = inputs();
	run<PlainXform>(state, [&](int i) { return affine_inverse(in.pt1[i]); });
}

// ---- Basis ----

void BM_Basis_Multiply(benchmark::State &state) {
	const Inputs &in = inputs();
	run<Basis>(state, [&](int i) { return in.b1[i] * in.b2[i]; });
}

void BM_Plain_Basis_Multiply(benchmark::State &state) {
	const Inputs &in = inputs();
	run<PlainMat3>(state, [&](int i) { return multiply(in.pb1[i], in.pb2[i]); });
}

void BM_Basis_Inverse(benchmark::State &state) {
	const Inputs &in = inputs();
	run<Basis>(state, [&](int i) { return in.b1[i].inverse(); });
}

void BM_Plain_Basis_Inverse(benchmark::State &state) {
	const Inputs &in = inputs();
	run<PlainMat3>(state, [&](int i) { return inverse(in.pb1[i]); });
}

// ---- Vector3 ----

void BM_Vector3_Add(benchmark::State &state) {
	const Inputs &in = inputs();
	run<Vector3>(state, [&](int i) { return in.v1[i] + in.v2[i]; });
}

void BM_Plain_Vector3_Add(benchmark::State &state) {
	const Inputs &in = inputs();
	// Only three additions per element, so loading the operands and storing the result are a large
	// share of this time.
	run<PlainVec3>(state, [&](int i) { return add(in.pv1[i], in.pv2[i]); });
}

void BM_Vector3_Dot(benchmark::State &state) {
	const Inputs &in = inputs();
	// Stores one float per index, so less memory is written than in the vector-valued benchmarks.
	run<float>(state, [&](int i) { return in.v1[i].dot(in.v2[i]); });
}

void BM_Plain_Vector3_Dot(benchmark::State &state) {
	const Inputs &in = inputs();
	run<float>(state, [&](int i) { return dot(in.pv1[i], in.pv2[i]); });
}

void BM_Vector3_Cross(benchmark::State &state) {
	const Inputs &in = inputs();
	run<Vector3>(state, [&](int i) { return in.v1[i].cross(in.v2[i]); });
}

void BM_Plain_Vector3_Cross(benchmark::State &state) {
	const Inputs &in = inputs();
	run<PlainVec3>(state, [&](int i) { return cross(in.pv1[i], in.pv2[i]); });
}

void BM_Vector3_Normalized(benchmark::State &state) {
	const Inputs &in = inputs();
	run<Vector3>(state, [&](int i) { return in.v1[i].normalized(); });
}

void BM_Plain_Vector3_Normalized(benchmark::State &state) {
	const Inputs &in = inputs();
	// Includes the zero-length test as well as the square root and three divisions.
	run<PlainVec3>(state, [&](int i) { return normalized(in.pv1[i]); });
}

void BM_Vector3_Length(benchmark::State &state) {
	const Inputs &in = inputs();
	run<float>(state, [&](int i) { return in.v1[i].length(); });
}

void BM_Plain_Vector3_Length(benchmark::State &state) {
	const Inputs &in = inputs();
	run<float>(state, [&](int i) { return length(in.pv1[i]); });
}

} // namespace

// Registration order is the order of running and reporting, so each engine benchmark is followed
// directly by its plain counterpart.
BENCHMARK(BM_Transform3D_Multiply);
BENCHMARK(BM_Plain_Transform3D_Multiply);
BENCHMARK(BM_Transform3D_AffineInverse);
BENCHMARK(BM_Plain_Transform3D_AffineInverse);
BENCHMARK(BM_Basis_Multiply);
BENCHMARK(BM_Plain_Basis_Multiply);
BENCHMARK(BM_Basis_Inverse);
BENCHMARK(BM_Plain_Basis_Inverse);
BENCHMARK(BM_Vector3_Add);
BENCHMARK(BM_Plain_Vector3_Add);
BENCHMARK(BM_Vector3_Dot);
BENCHMARK(BM_Plain_Vector3_Dot);
BENCHMARK(BM_Vector3_Cross);
BENCHMARK(BM_Plain_Vector3_Cross);
BENCHMARK(BM_Vector3_Normalized);
BENCHMARK(BM_Plain_Vector3_Normalized);
BENCHMARK(BM_Vector3_Length);
BENCHMARK(BM_Plain_Vector3_Length);
