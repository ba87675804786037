// The exact collision and hit tests on the collision models. They share work
// areas (the transformed-vertex cache, the triangle-pair bits) that each
// query leaves clear, so they run on the simulation thread only and never
// re-enter.
#include <cfloat>
#include <cmath>
#include <cstring>

#include "foundation/AssertAs.h"
#include "foundation/Trace.h"
#include "sim/CollisionInfo.h"
#include "sim/CollisionModel.h"
#include "world/LocationThing.h"
#include "world/OrientedBox.h"

using V = Vector3d<double>;

namespace {

// One bit for each triangle of the second model, packed into 160 words a row, so a triangle index
// used as a column must stay below 5120.
constexpr unsigned PAIR_WORDS = 5120 / 32;

// The box of a tree node in its model's normalised units.
void NodeBox(const CollisionModel::Node& n, V& centre, V& half) {
    // The node's low and high cube indexes are both inclusive, hence the + 1, and a cube is 1/16
    // wide. Low 4 and high 7 give a half-size of 4 / 32 = 0.125 and a centre of 0.25 - 0.5 + 0.125
    // = -0.125, so the box spans -0.25 to 0.
    double c[3], h[3];
    for (unsigned a = 0; a < 3; ++a) {
        h[a] = (n.high[a] - n.low[a] + 1) / 32.0;
        c[a] = n.low[a] / 16.0 - 0.5 + h[a];
    }
    centre = V(c[0], c[1], c[2]);
    half = V(h[0], h[1], h[2]);
}

double Axis(const V& v, unsigned a) { return a == 0 ? v.x : a == 1 ? v.y : v.z; }

// The segment from s along e against the triangle (p1, p2, p3) with normal n
// and plane distance d. `crossed` counts the crossings of the plane.
bool EdgeHitsTriangle(const V& s, const V& e, const V& p1, const V& p2, const V& p3, const V& n, double d,
                      bool twoSided, int& crossed, V& contact, double& t) {
    // The crossing solves n.(s + e * u) = d, which gives u = num / den. The sign and size tests
    // come first, so the division happens only when u is known to lie between 0 and 1.
    const double den = n.Dot(e);
    const double num = d - n.Dot(s);
    if (twoSided) {
        if ((num >= 0) != (den >= 0)) return false;
    } else if (!(den < 0) || num >= 0) {
        return false;
    }
    // A numerator larger than the denominator means u > 1: the segment ends before the plane. A
    // zero denominator means it runs parallel to it.
    if (std::fabs(num) > std::fabs(den) || den == 0) return false;
    // Counted before the inside test, so a crossing that misses the triangle still counts.
    // EdgesMeet relies on this to tell whether the planes separate the triangles.
    ++crossed;
    const double u = num / den;
    const V p = s + e * u;
    // Each cross product takes one side and the vector from its corner to p. Inside the triangle
    // all three point the same way; a point exactly on a side gives a zero product and is a miss.
    const V c1 = (p2 - p1) ^ (p - p1);
    const V c2 = (p3 - p2) ^ (p - p2);
    const V c3 = (p1 - p3) ^ (p - p3);
    if (!(c1.Dot(c2) > 0 && c2.Dot(c3) > 0)) return false;
    contact = p;
    t = u;
    return true;
}

} // namespace

// The work areas and the state of one query.
struct CollisionQuery {
    // An entry holds a vertex of b already carried into a's space and means something only while
    // its bit in cacheDone is set.
    static V cache[CollisionModel::MAX_VERTEXES];
    static uint32_t cacheDone[CollisionModel::MAX_VERTEXES / 32 + 1];
    static unsigned highestVertex;
    // A row for each triangle of a and a bit in it for each triangle of b, set once the pair has
    // been tested. Two triangles can share several pairs of cubes, and the bit stops them being
    // tested again.
    static uint32_t pairBits[CollisionModel::MAX_TRIANGLES][PAIR_WORDS];
    static unsigned highestRow;
    // Tells "only row 0 was used" from "no row was used", since highestRow is 0 in both cases.
    static bool rowsUsed;

    CollisionModel* a = nullptr;
    CollisionModel* b = nullptr;
    V r[3];       // b's axes in a's
    V rows[4];    // b's normalised space into a's
    bool boxesOnly = false;
    V contact;
    V normal;
    double parameter = 0;
    int sectionA = 0, sectionB = 0;

    V Transform(const V& p) const { return rows[0] * p.x + rows[1] * p.y + rows[2] * p.z + rows[3]; }

    // Transforms a vertex the first time it is asked for and answers from the cache afterwards, so
    // only the vertexes of triangles actually reached cost anything. The cached value depends on b
    // and on the placement, so it must not outlive the query.
    const V& Vertex(unsigned index) {
        uint32_t& word = cacheDone[index / 32];
        const uint32_t bit = 1u << (index % 32);
        if (!(word & bit)) {
            word |= bit;
            cache[index] = Transform(V(b->vertexes[index]));
            if (index > highestVertex) highestVertex = index;
        }
        return cache[index];
    }

    static void ClearShared() {
        // Clears just the words that can hold set bits: a highest vertex of 70 clears 70 / 32 + 1
        // = 3 words. The cached vectors themselves may stay, as nothing reads them without their
        // bit.
        std::memset(cacheDone, 0, (highestVertex / 32 + 1) * sizeof(uint32_t));
        highestVertex = 0;
        // A row takes 640 bytes, so clearing only up to the highest one used keeps a query that
        // met few triangles cheap.
        if (rowsUsed) std::memset(pairBits, 0, (highestRow + 1) * sizeof pairBits[0]);
        highestRow = 0;
        rowsUsed = false;
    }

    // The tested bits live in the model, not here, so a query that calls MarkTested must call this
    // on the same model before it returns; a bit left set would hide that triangle from the next
    // query.
    static void ClearTested(CollisionModel* m) {
        std::memset(m->trianglesTested.data(), 0, (m->highestTestedTriangle / 32 + 1) * sizeof(uint32_t));
        m->highestTestedTriangle = 0;
    }

    // True only the first time a triangle is met in a query. A triangle is listed in each cube it
    // touches, so a walk over several cubes meets it repeatedly.
    static bool MarkTested(CollisionModel* m, unsigned t) {
        uint32_t& word = m->trianglesTested[t / 32];
        const uint32_t bit = 1u << (t % 32);
        if (word & bit) return false;
        word |= bit;
        if (t > m->highestTestedTriangle) m->highestTestedTriangle = t;
        return true;
    }

    // Separating-axis test of a's node box (a's axes) and b's (turned by r);
    // touching counts as overlap.
    static bool BoxesOverlap(const V& ha, const V& hb, const V r[3], const double absR[3][3], const V& T) {
        const double hA[3] = {ha.x, ha.y, ha.z}, hB[3] = {hb.x, hb.y, hb.z}, t[3] = {T.x, T.y, T.z};
        // The three face axes of a. T is the centre of b seen from a's centre, and rb is how far
        // b's box reaches along the axis.
        for (unsigned k = 0; k < 3; ++k) {
            const double rb = hB[0] * absR[0][k] + hB[1] * absR[1][k] + hB[2] * absR[2][k];
            if (std::fabs(t[k]) > hA[k] + rb) return false;
        }
        // The same for the face axes of b, on which T has to be projected first.
        for (unsigned i = 0; i < 3; ++i) {
            const double ra = hA[0] * absR[i][0] + hA[1] * absR[i][1] + hA[2] * absR[i][2];
            if (std::fabs(T.Dot(r[i])) > ra + hB[i]) return false;
        }
        // The nine cross products of an axis of each box, needed for boxes that pass each other
        // edge to edge. L is not of unit length, but all three terms carry the same factor, so the
        // comparison holds. For parallel axes both sides are 0 and the axis separates nothing.
        for (unsigned k = 0; k < 3; ++k) {
            const unsigned k1 = (k + 1) % 3, k2 = (k + 2) % 3;
            for (unsigned i = 0; i < 3; ++i) {
                const unsigned i1 = (i + 1) % 3, i2 = (i + 2) % 3;
                // L = e_k x r_i
                const double sep = std::fabs(t[k2] * Axis(r[i], k1) - t[k1] * Axis(r[i], k2));
                const double ra = hA[k1] * absR[i][k2] + hA[k2] * absR[i][k1];
                const double rb = hB[i1] * absR[i2][k] + hB[i2] * absR[i1][k];
                if (sep > ra + rb) return false;
            }
        }
        return true;
    }

    // Absolute values of r, which BoxesOverlap needs for its reaches. SetPlacement fills them, so
    // it must run before NodePair.
    double absR[3][3];
    // Length of one normalised unit of b in the units the query works in.
    double ratio = 0;

    bool LeafTriangles(const CollisionModel::Node& na, const CollisionModel::Node& nb) {
        // At the offset stands the number of triangles touching the cube, followed by their
        // indexes, so entry e is at offset + e and e runs from 1 to the count.
        const unsigned offA = a->HitOffset(na.low[0], na.low[1], na.low[2]);
        const unsigned offB = b->HitOffset(nb.low[0], nb.low[1], nb.low[2]);
        const unsigned countA = a->hits[offA], countB = b->hits[offB];
        for (unsigned eb = countB; eb >= 1; --eb) {
            const unsigned tb = b->hits[offB + eb];
            const CollisionModel::Triangle& triB = b->triangles[tb];
            // The triangle of b is transformed only when a pair not yet tested turns up, and then
            // once for all the triangles of a in the cube.
            bool prepared = false;
            V q[3], qn;
            double qd = 0;
            for (unsigned ea = countA; ea >= 1; --ea) {
                const unsigned ta = a->hits[offA + ea];
                uint32_t& word = pairBits[ta][tb / 32];
                const uint32_t bit = 1u << (tb % 32);
                if (word & bit) continue;
                word |= bit;
                if (!rowsUsed || ta > highestRow) highestRow = ta;
                rowsUsed = true;
                if (!prepared) {
                    prepared = true;
                    for (unsigned v = 0; v < 3; ++v) q[v] = Vertex(triB.vertex[v]);
                    const V n(triB.normal);
                    // The normal is only rotated, so it keeps its length. The plane distance
                    // changes with scale and translation and is therefore taken afresh from a
                    // transformed vertex.
                    qn = r[0] * n.x + r[1] * n.y + r[2] * n.z;
                    qd = qn.Dot(q[0]);
                }
                const CollisionModel::Triangle& triA = a->triangles[ta];
                const V p[3] = {V(a->vertexes[triA.vertex[0]]), V(a->vertexes[triA.vertex[1]]),
                                V(a->vertexes[triA.vertex[2]])};
                bool stop = false;
                // Two triangles that cut each other have an edge of one passing through the other,
                // so both directions are tried. When b's triangle lies wholly on one side of a's
                // plane, stop is set and the second direction is skipped.
                if (EdgesMeet(q, p, V(triA.normal), triA.d, stop) || (!stop && EdgesMeet(p, q, qn, qd, stop))) {
                    sectionA = triA.Section();
                    sectionB = triB.Section();
                    return true;
                }
            }
        }
        return false;
    }

    // The edges of `edges` against the triangle `tri`; false as soon as the
    // first two edges both stay on one side of its plane.
    bool EdgesMeet(const V e[3], const V tri[3], const V& n, double d, bool& stop) {
        int crossed = 0;
        double t;
        for (unsigned i = 0; i < 3; ++i) {
            if (EdgeHitsTriangle(e[i], e[(i + 1) % 3] - e[i], tri[0], tri[1], tri[2], n, d, true, crossed, contact, t)) {
                parameter = t;
                return true;
            }
            // The first two edges touch all three corners. If neither crosses the plane, the third
            // cannot cross it either and the triangles are apart.
            if (i == 1 && crossed == 0) {
                stop = true;
                return false;
            }
        }
        return false;
    }

    // Descends both trees together and gives up a pair as soon as its boxes are apart. The first
    // pair of leaves that answers true ends the whole search, so the contact found is not
    // necessarily the deepest or nearest one.
    bool NodePair(unsigned ia, unsigned ib) {
        const CollisionModel::Node& na = a->nodes[ia];
        const CollisionModel::Node& nb = b->nodes[ib];
        V ca, ha, cb, hb;
        NodeBox(na, ca, ha);
        NodeBox(nb, cb, hb);
        // Half-sizes only need scaling, since the turn is left to BoxesOverlap; the centre goes
        // through the full transform.
        hb *= ratio;
        cb = Transform(cb);
        const V T = cb - ca;
        if (!BoxesOverlap(ha, hb, r, absR, T)) return false;
        if (na.IsLeaf() && nb.IsLeaf()) {
            if (!boxesOnly) return LeafTriangles(na, nb);
            sectionA = a->MostCommonSection(na.low[0], na.low[1], na.low[2]);
            sectionB = b->MostCommonSection(nb.low[0], nb.low[1], nb.low[2]);
            contact = T;
            return true;
        }
        // A leaf is held while the other tree goes on down. The second child of a node is reached
        // as the sibling of its first.
        if (na.IsLeaf()) return NodePair(ia, nb.firstChild) || NodePair(ia, b->nodes[nb.firstChild].sibling);
        if (nb.IsLeaf()) return NodePair(na.firstChild, ib) || NodePair(a->nodes[na.firstChild].sibling, ib);
        const unsigned a1 = na.firstChild, a2 = a->nodes[a1].sibling;
        const unsigned b1 = nb.firstChild, b2 = b->nodes[b1].sibling;
        return NodePair(a1, b1) || NodePair(a2, b1) || NodePair(a1, b2) || NodePair(a2, b2);
    }

    // Keeps the plain axes in r for the box test and the normals, and the scaled ones in rows for
    // the points. The translation must be in the units that rowScale leads to.
    void SetPlacement(const ModelMatrix& placement, double rowScale, const V& translation) {
        for (unsigned i = 0; i < 3; ++i) {
            r[i] = V(placement.rows[i]);
            rows[i] = r[i] * rowScale;
            for (unsigned k = 0; k < 3; ++k) absR[i][k] = std::fabs(Axis(r[i], k));
        }
        rows[3] = translation;
    }
};

// Static storage starts as zero, so the first query finds the work areas as clear as ClearShared
// leaves them for the later ones.
V CollisionQuery::cache[CollisionModel::MAX_VERTEXES];
uint32_t CollisionQuery::cacheDone[CollisionModel::MAX_VERTEXES / 32 + 1];
unsigned CollisionQuery::highestVertex = 0;
uint32_t CollisionQuery::pairBits[CollisionModel::MAX_TRIANGLES][PAIR_WORDS];
unsigned CollisionQuery::highestRow = 0;
bool CollisionQuery::rowsUsed = false;

namespace {

// The point of the box nearest to p, and the unit normal of the face nearest
// to it (the axis on which p lies farthest out relative to the box).
void BoxContact(const V& half, const V& p, CollisionInfo& record) {
    // With half (2, 1, 1) and p (1, 3, 0) the clamped point is (1, 1, 0). The ratios are 0.5, 1
    // and 0, so the normal is +y. A point inside the box is kept as it is.
    const V q(std::fmax(-half.x, std::fmin(half.x, p.x)), std::fmax(-half.y, std::fmin(half.y, p.y)),
              std::fmax(-half.z, std::fmin(half.z, p.z)));
    // A flat box has a half-size of 0 on some axis; the ratio is then 0 rather than a division by
    // zero. Ties go to x, then to y.
    const double rx = half.x > 0 ? std::fabs(q.x) / half.x : 0;
    const double ry = half.y > 0 ? std::fabs(q.y) / half.y : 0;
    const double rz = half.z > 0 ? std::fabs(q.z) / half.z : 0;
    V n(0, 0, 0);
    if (rx >= ry && rx >= rz) n.x = sign(q.x);
    else if (ry >= rz) n.y = sign(q.y);
    else n.z = sign(q.z);
    record.SetHitPoint(q);
    record.SetHitNormal(n);
}

// Where the segment from s along d enters the box of half-size h, trying
// the faces facing it along x, then y, then z.
bool SegmentEntersBox(const V& s, const V& d, const V& h, V& entry) {
    // From s.x = -2 with d.x = 4 and h.x = 1 the face is -1 and t = 0.25. From inside the box the
    // facing faces lie behind the start, t is negative and no entry is found, so callers test
    // Inside first.
    for (unsigned a = 0; a < 3; ++a) {
        const double da = Axis(d, a);
        if (da == 0) continue;
        const double face = da > 0 ? -Axis(h, a) : Axis(h, a);
        const double t = (face - Axis(s, a)) / da;
        if (!(t >= 0 && t <= 1)) continue;
        const V p = s + d * t;
        const unsigned b = (a + 1) % 3, c = (a + 2) % 3;
        if (std::fabs(Axis(p, b)) <= Axis(h, b) && std::fabs(Axis(p, c)) <= Axis(h, c)) {
            entry = p;
            return true;
        }
    }
    return false;
}

bool Inside(const V& p, const V& h) {
    return std::fabs(p.x) <= h.x && std::fabs(p.y) <= h.y && std::fabs(p.z) <= h.z;
}

// Maps -0.5 to 0, 0 to 8 and 0.5 to 16, which is one past the last cube. Rounding down rather than
// towards zero gives -0.51 the index -1 instead of cube 0. Callers must check the range.
int CubeIndex(double c) { return int(std::floor((c + 0.5) * 16)); }

} // namespace

// ---- Models without triangles answer for their box. ----

bool CollisionModel::BoxModelHit(const ModelMatrix& placement, const Vector3d<float>& position, CollisionModel* other,
                                 CollisionInfo& record, bool boxesOnly) {
    const V rotation[3] = {V(placement.rows[0]), V(placement.rows[1]), V(placement.rows[2])};
    const V centre(position);
    if (!OrientedBoxesOverlap(GetScaledExtents(), other->GetScaledExtents(), rotation, centre)) return false;
    // The contact is the point of this box nearest to the other box's centre, not a point where
    // the surfaces meet.
    BoxContact(GetScaledExtents(), centre, record);
    record.SetCollisionType(0, BOX_SECTION);
    Trace(0, boxesOnly ? "OBBox -  OBBox hit\n" : "Model -  Model hit\n");
    return true;
}

bool CollisionModel::BoxSegmentHit(const Vector3d<float>& start, const Vector3d<float>& end, CollisionInfo& record) {
    const V p(start);
    V q;
    // The box test takes a start and a direction, not two end points; q receives the point that
    // BoxContact turns into the hit point and normal.
    if (!LocationThing::SegmentHitsBox(p, V(end) - p, GetScaledExtents(), &q)) return false;
    BoxContact(GetScaledExtents(), q, record);
    record.SetCollisionType(1, BOX_SECTION);
    return true;
}

// ---- The queries. ----

bool CollisionModel::ModelHit(const ModelMatrix& placement, const Vector3d<float>& position, CollisionModel* other,
                              CollisionInfo& record, bool boxesOnly) {
    ASSERT_AS(other != nullptr, "otherModel");
    // One model without triangles is enough to make the whole test a box test. Models that are
    // loaded but have no nodes hit nothing.
    if (!loaded || !other->loaded) return BoxModelHit(placement, position, other, record, boxesOnly);
    if (nodes.empty() || other->nodes.empty()) return false;
    CollisionQuery q;
    q.a = this;
    q.b = other;
    q.boxesOnly = boxesOnly;
    // The query works in this model's normalised space, so its own vertexes need no transform. A
    // scale of 10 against 40 gives a ratio of 0.25, and the position is divided by this model's
    // scale to match.
    q.ratio = double(other->scale) * inverseScale;
    q.SetPlacement(placement, q.ratio, V(position) * inverseScale);
    const bool hit = q.NodePair(0, 0);
    // Done before the early return, so that a miss leaves the work areas clear too.
    CollisionQuery::ClearShared();
    if (!hit) return false;
    record.SetHitPoint(q.contact * scale);
    // The normal is the direction from this model's origin to the contact, not that of the
    // triangle struck.
    record.SetHitNormal(q.contact.Normalized());
    record.SetCollisionType(0, q.sectionA);
    Trace(0, boxesOnly ? "OBBox -  OBBox hit\n" : "Model -  Model hit\n");
    return true;
}

// Tests this model's box, not its triangles, against the other model's triangles. Because of that
// only the other model has to be loaded, and boxesOnly matters only when it is not.
bool CollisionModel::ModelHitSampled(const ModelMatrix& placement, const Vector3d<float>& position,
                                     CollisionModel* other, CollisionInfo& record,
                                     const Vector3d<float>& relativeVelocity, bool boxesOnly) {
    ASSERT_AS(other != nullptr, "otherModel");
    if (!other->loaded) return BoxModelHit(placement, position, other, record, boxesOnly);
    if (other->nodes.empty()) return false;
    CollisionQuery q;
    q.a = this;
    q.b = other;
    // Unlike in ModelHit, the units here are the unscaled ones of the position, so b is scaled by
    // its full scale and the contact needs no scaling back.
    q.ratio = other->scale;
    q.SetPlacement(placement, q.ratio, V(position));
    const V h = V(extents) * double(scale);
    const double ha2 = h.LengthSquared();
    const V motion(relativeVelocity);
    bool hit = false;

    // A triangle of b against the box; the contact point and normal on a hit.
    auto triangleHits = [&](unsigned t) {
        const Triangle& tri = other->triangles[t];
        // Only triangles facing against the motion can be struck. The normal is used unrotated, so
        // relativeVelocity has to be in the other model's axes; with a zero velocity no triangle
        // qualifies.
        if (V(tri.normal).Dot(motion) >= 0) return false;
        const V p[3] = {q.Vertex(tri.vertex[0]), q.Vertex(tri.vertex[1]), q.Vertex(tri.vertex[2])};
        for (unsigned a = 0; a < 3; ++a) {
            const double ha = Axis(h, a);
            // All three corners at or beyond the same face of the box mean no overlap; merely
            // touching a face is not a hit.
            if (Axis(p[0], a) >= ha && Axis(p[1], a) >= ha && Axis(p[2], a) >= ha) return false;
            if (Axis(p[0], a) <= -ha && Axis(p[1], a) <= -ha && Axis(p[2], a) <= -ha) return false;
        }
        bool found = false;
        // The cheapest test comes first: a corner inside the box, then an edge entering it, and
        // last the box's diagonals through the triangle, which catch one so large that its corners
        // and edges all miss the box.
        for (unsigned v = 0; v < 3 && !found; ++v)
            if (Inside(p[v], h)) {
                q.contact = p[v];
                found = true;
            }
        for (unsigned v = 0; v < 3 && !found; ++v)
            found = SegmentEntersBox(p[v], p[(v + 1) % 3] - p[v], h, q.contact);
        if (!found) {
            const V n(tri.normal);
            const V tn = q.r[0] * n.x + q.r[1] * n.y + q.r[2] * n.z;
            const double d = tn.Dot(p[0]);
            // One end of each of the four diagonals; corner * -2 leads to the opposite corner
            // through the centre.
            const V corners[4] = {V(h.x, h.y, h.z), V(-h.x, h.y, h.z), V(h.x, -h.y, h.z), V(-h.x, -h.y, h.z)};
            for (unsigned c = 0; c < 4 && !found; ++c) {
                int crossed = 0;
                double t;
                found = EdgeHitsTriangle(corners[c], corners[c] * -2.0, p[0], p[1], p[2], tn, d, true, crossed,
                                         q.contact, t);
            }
        }
        if (!found) return false;
        const V n(tri.normal);
        q.normal = q.r[0] * n.x + q.r[1] * n.y + q.r[2] * n.z;
        q.sectionB = tri.Section();
        q.sectionA = BOX_SECTION;
        return true;
    };

    // A depth-first walk with its own stack. The sibling is pushed first so that the first child
    // is taken first.
    std::vector<unsigned> pending{0};
    while (!pending.empty() && !hit) {
        const unsigned index = pending.back();
        pending.pop_back();
        const Node& n = other->nodes[index];
        V cb, hb;
        NodeBox(n, cb, hb);
        hb *= q.ratio;
        cb = q.Transform(cb);
        if (cb.LengthSquared() > ha2 + hb.LengthSquared()) continue;
        if (!n.IsLeaf()) {
            pending.push_back(other->nodes[n.firstChild].sibling);
            pending.push_back(n.firstChild);
            continue;
        }
        const unsigned offset = other->HitOffset(n.low[0], n.low[1], n.low[2]);
        for (unsigned e = other->hits[offset]; e >= 1 && !hit; --e) {
            const unsigned t = other->hits[offset + e];
            if (CollisionQuery::MarkTested(other, t)) hit = triangleHits(t);
        }
    }
    CollisionQuery::ClearTested(other);
    CollisionQuery::ClearShared();
    if (!hit) return false;
    record.SetHitPoint(q.contact);
    record.SetHitNormal(q.normal);
    record.SetCollisionType(0, q.sectionA);
    return true;
}

bool CollisionModel::SegmentHit(const Vector3d<float>& start, const Vector3d<float>& end, CollisionInfo& record,
                                bool coarse) {
    if (!loaded) return BoxSegmentHit(start, end, record);
    const V p0(start), p1(end);
    const V se(scaledExtents), me(marginExtents);
    // Both ends beyond the same face of the box: the segment cannot touch the model.
    for (unsigned a = 0; a < 3; ++a) {
        const double h = Axis(se, a);
        if ((Axis(p0, a) > h && Axis(p1, a) > h) || (Axis(p0, a) < -h && Axis(p1, a) < -h)) return false;
    }
    // Cuts the segment down to the part inside the margin box, which bounds the number of cubes to
    // walk. An end already inside is kept.
    V from, to;
    if (Inside(p0, me)) from = p0;
    else if (!SegmentEntersBox(p0, p1 - p0, me, from)) {
        if (Inside(p1, me)) from = p0;
        else return false;
    }
    if (Inside(p1, me)) to = p1;
    else if (!SegmentEntersBox(p1, p0 - p1, me, to)) to = p1;
    from *= double(inverseScale);
    to *= double(inverseScale);
    const V direction = to - from;

    // The walk goes from cube to cube along one axis at a time, so successive cubes share a face.
    // The error terms are whole numbers, so no rounding builds up on the way.
    int c[3] = {CubeIndex(from.x), CubeIndex(from.y), CubeIndex(from.z)};
    const int c0[3] = {c[0], c[1], c[2]};
    const int c1[3] = {CubeIndex(to.x), CubeIndex(to.y), CubeIndex(to.z)};
    const int dx = c1[0] - c[0], dy = c1[1] - c[1], dz = c1[2] - c[2];
    const int ax = std::abs(dx), ay = std::abs(dy), az = std::abs(dz);
    const int step[3] = {dx > 0 ? 1 : dx < 0 ? -1 : 0, dy > 0 ? 1 : dy < 0 ? -1 : 0, dz > 0 ? 1 : dz < 0 ? -1 : 0};
    // For ax = 2, ay = 1, az = 0 the terms start at -1, -2 and 1. The first move is along x and
    // makes exy 1, the second is along y and makes it -3, the third is along x again, and the walk
    // ends in the last cube.
    int exy = ay - ax, exz = az - ax, eyz = ay - az;
    // The axis the walk moves along next.
    auto nextAxis = [&]() {
        if (exy < 0 && exz < 0) return 0;
        if (exy < 0) return 2;
        if (eyz < 0) return 2;
        return 1;
    };
    auto advance = [&](int axis) {
        if (axis == 0) {
            exy += 2 * ay;
            exz += 2 * az;
        } else if (axis == 2) {
            exz -= 2 * ax;
            eyz += 2 * ay;
        } else {
            exy -= 2 * ax;
            eyz -= 2 * az;
        }
        c[axis] += step[axis];
    };

    bool hit = false;
    V contact, normal;
    int section = 0;
    double best = FLT_MAX;
    // One move for each unit of difference on each axis brings the walk exactly to the end cube;
    // pass 0 tests the starting cube without moving.
    const int steps = ax + ay + az;
    for (int s = 0; s <= steps && !hit; ++s) {
        if (s > 0) advance(nextAxis());
        // Skipped, not ended: an end on or past the rim of the grid has an index such as 16 or -1,
        // and the walk may still come into the grid.
        if (c[0] < 0 || c[0] > 15 || c[1] < 0 || c[1] > 15 || c[2] < 0 || c[2] > 15) continue;
        const unsigned offset = HitOffset(c[0], c[1], c[2]);
        const unsigned count = hits[offset];
        if (count == 0) continue;
        if (coarse) {
            hit = true;
            const int sd = (c[0] - c0[0]) * (c[0] - c0[0]) + (c[1] - c0[1]) * (c[1] - c0[1]) +
                           (c[2] - c0[2]) * (c[2] - c0[2]);
            const int total = ax * ax + ay * ay + az * az;
            section = MostCommonSection(c[0], c[1], c[2]);
            // Start and end share a cube, so there is no step to take a normal from, and the total
            // cannot serve as a divisor.
            if (total < 1) {
                contact = from;
                normal = -direction;
                break;
            }
            const double t = double(sd) / total;
            contact = from + direction * t;
            const int axis = nextAxis();
            V n(0, 0, 0);
            if (axis == 0) n.x = step[0];
            else if (axis == 1) n.y = step[1];
            else n.z = step[2];
            // At the end cube the walk has no next step: the reverse
            // direction stands in for it.
            normal = sd < 1 || n.LengthSquared() == 0 ? -direction : n.Normalized();
            break;
        }
        // All the triangles of the cube are tried and the smallest u kept, since their order in
        // the list says nothing about distance. A cube with a hit ends the walk.
        for (unsigned e = 1; e <= count; ++e) {
            const unsigned t = hits[offset + e];
            if (!CollisionQuery::MarkTested(this, t)) continue;
            const Triangle& tri = triangles[t];
            int crossed = 0;
            V p;
            double u;
            // The segment is already in normalised space, so the stored vertexes serve directly
            // and the vertex cache is not used. ClearTested is therefore the only clean-up this
            // query needs.
            if (EdgeHitsTriangle(from, direction, V(vertexes[tri.vertex[0]]), V(vertexes[tri.vertex[1]]),
                                 V(vertexes[tri.vertex[2]]), V(tri.normal), tri.d, tri.IsTwoSided(), crossed, p, u) &&
                u < best) {
                best = u;
                hit = true;
                contact = p;
                normal = V(tri.normal);
                section = tri.Section();
            }
        }
    }
    CollisionQuery::ClearTested(this);
    if (!hit) return false;
    record.SetHitNormal(normal);
    // The contact goes back from normalised units by the scale; a direction needs no such step.
    record.SetHitPoint(contact * scale);
    record.SetCollisionType(1, section);
    return true;
}
