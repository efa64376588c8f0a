// Plane geometry on single-precision projected coordinates (metres): areas of triangles,
// quadrilaterals and polygons, point-in-shape tests, vertex ordering, line intersection and the
// geometry of one polygonal cell.
//
// Vertex lists are xv, yv with n entries (n >= 3) in either orientation; edge i runs from vertex
// i to vertex i + 1, the last edge back to vertex 1. Every area is formed after shifting the
// shape's own points by their smallest x and y, so large projected coordinates keep precision.
// The routines keep no state and may be called from several threads at once.
#pragma once

#include <optional>

namespace tqr {

// Area of the triangle (xt[0..2], yt[0..2]).
float TRIANGLE_AREA(const float* xt, const float* yt);
// Whether (xp, yp) lies in the triangle: the three sub-triangle areas add up to the triangle's
// area within a relative 1e-4. Edges and vertices are inside; a triangle of area <= 1e-15
// (given or computed) contains no point.
bool INTRIANGLE(float xp, float yp, const float* xt, const float* yt,
                std::optional<float> area = std::nullopt);

// Area of the quadrilateral (xq[0..3], yq[0..3]).
float QUAD_AREA(const float* xq, const float* yq);
// Whether (xp, yp) lies in the quadrilateral (sub-triangle areas within a relative 1e-3).
bool INQUAD(float xp, float yp, const float* xq, const float* yq,
            std::optional<float> area = std::nullopt);

// Area of the polygon of n vertices; `capacity` (the arrays' declared length) is not read.
float POLY_AREA(int capacity, int n, const float* xv, const float* yv);
// Area-sum test of (xp, yp) against the polygon.
bool INPOLYOLD(float xp, float yp, int capacity, int n, const float* xv, const float* yv,
               std::optional<float> area = std::nullopt);
// Crossing-number test of (xp, yp) against the polygon with its vertices ordered about their
// mean (so any vertex order of a convex or star-shaped polygon gives the same answer). Points on
// a lower or left edge are inside, on an upper or right edge outside. The caller's arrays are
// not changed.
bool INPOLY(float xp, float yp, int capacity, int n, const float* xv, const float* yv);
// Reorders the n vertices by their bearing from the vertex mean (measured from +y towards +x),
// ascending: clockwise, starting from the -y direction. `capacity` is not read.
void POLY_SORT(int capacity, int n, float* xv, float* yv);

// Intersection (xi, yi) of the line through (x1, y1), (x2, y2) with the line through (x3, y3),
// (x4, y4). flag: -1 parallel (xi = yi = 0), 0 the point lies strictly inside the x and y ranges
// of both segments, 1 otherwise.
void LINE_LINE_INTERCEPT(float x1, float y1, float x2, float y2, float x3, float y3, float x4,
                         float y4, float& xi, float& yi, int& flag);

// Geometry of one polygonal cell of n vertices: its area and centroid (xc, yc), and per edge
// i = 0..n-1 (from vertex i to i + 1) the outward unit normal (nx, ny), length len, face vector
// (dsx, dsy), the vector (rx, ry) from the centroid to the edge midpoint and its parts along the
// normal (rnx, rny) and along the edge (rpx, rpy). When the centroid's tangential point falls
// outside the cell, the tangential part is cut short at the cell boundary.
void POLYVAR(int capacity, int n, const float* xv, const float* yv, float& area, float& xc, float& yc,
             float* nx, float* ny, float* len, float* dsx, float* dsy, float* rx, float* ry,
             float* rnx, float* rny, float* rpx, float* rpy);

}  // namespace tqr
