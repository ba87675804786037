/*
 * Cuts the polygon plane by plane, each pass reading one index list and writing the other.
 * Vertices made on the way are appended to the shared buffer through one running counter, so the
 * original slots are never overwritten.
 */
#include "render/scene/ClipPolygon.h"

#include "foundation/Assert.h"

namespace {

// One plane: c <= w (s = +1) or c >= -w (s = -1) for coordinate c. -1 when
// the buffer or the output list would overflow.
int ClipPlane(ClipVertexBuffer* vb, const int* in, int n, int* out, int c, float s, int& free) {
    if (n < 3) return 0;
    auto inside = [vb, c, s](int i) { return s * vb->position[i][c] <= vb->position[i][3]; };
    auto cross = [vb, c, s, &free](int a, int b) -> int {
        const float* A = vb->position[a];
        const float* B = vb->position[b];
        // A must be inside and B outside, which keeps the divisor below zero. With x = 0 in A, x =
        // 2 in B, both w = 1 and s = 1, t is -1 / -2 = 0.5 and the new x is 1.
        const float t = (s * A[c] - A[3]) / ((B[3] - A[3]) - s * (B[c] - A[c]));
        if (!(t > 0)) return -1; // the inside vertex lies on the plane: nothing new
        if (free >= CLIP_SLOTS) return -2;
        const int k = free++;
        float* P = vb->position[k];
        for (int j = 0; j < 4; ++j) P[j] = A[j] + t * (B[j] - A[j]);
        // Puts the vertex exactly on the plane, whatever rounding the interpolation left.
        P[c] = s * P[3];
        for (int j = 0; j < 4; ++j) vb->colour[k][j] = vb->colour[a][j] + t * (vb->colour[b][j] - vb->colour[a][j]);
        for (int j = 0; j < 2; ++j)
            vb->texture[k][j] = vb->texture[a][j] + t * (vb->texture[b][j] - vb->texture[a][j]);
        return k;
    };
    int m = 0;
    auto emit = [&m, out](int i) {
        if (m >= CLIP_SLOTS) return false;
        out[m++] = i;
        return true;
    };
    int prev = in[n - 1];
    for (int i = 0; i < n; ++i) {
        const int cur = in[i];
        const bool pi = inside(prev), ci = inside(cur);
        if (pi && ci) {
            if (!emit(cur)) return -1;
        } else if (!pi && ci) {
            const int k = cross(cur, prev);
            if (k == -2 || (k >= 0 && !emit(k)) || !emit(cur)) return -1;
        } else if (pi && !ci) {
            const int k = cross(prev, cur);
            if (k == -2 || (k >= 0 && !emit(k))) return -1;
        }
        prev = cur;
    }
    return m;
}

} // namespace

int ClipPolygon(ClipVertexBuffer* vb, int* indices, int n) {
    ASSERT(n < VB_SIZE);
    int work[CLIP_SLOTS];
    int free = n;
    int* lists[2] = {indices, work};
    int count = n;
    for (int plane = 0; plane < 6; ++plane) {
        const int* in = lists[plane & 1];
        int* out = lists[(plane + 1) & 1];
        // Half the plane number is the coordinate and its low bit the sign: plane 3 is y >= -w.
        // After six swaps the result lies in the caller's list again.
        count = ClipPlane(vb, in, count, out, plane / 2, (plane & 1) ? -1.0f : 1.0f, free);
        // Also catches the -1 of an overflow.
        if (count < 3) return 0;
    }
    return count;
}
