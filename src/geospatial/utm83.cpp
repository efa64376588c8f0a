// UTM and UPS projections: the classical transverse Mercator series to the sixth power of the
// longitude difference, and the polar stereographic projection with scale factor 0.994.
#include "geospatial/utm83.h"

#include <cmath>
#include <numbers>

#include "utilities/diag_lib.h"
#include "utilities/fortfmt.h"

namespace tqr {

namespace {

// Converts between geographic coordinates and plane metres in both directions. Two pairs of entry
// points share the series in tm_forward and tm_inverse: LL2UTM and UTM2LL switch to a polar
// stereographic projection at high latitudes, while LL2TM and TM2LL stay with the zone's own
// meridian everywhere. A caller of LL2UTM first gets the central meridian from UTMZONE_LL or
// UTMZONE_CM; UTM2LL looks it up itself from zone and band. The series work in radians and know
// nothing of the southern false northing, which each entry point adds or removes. No state is kept
// between calls.
constexpr double kPi = std::numbers::pi;
constexpr double kDeg = kPi / 180.0;
constexpr double kK0 = 0.9996;
constexpr double kFalseEasting = 500000.0;
constexpr double kFalseNorthingSouth = 10000000.0;
// Twice the polar scale factor 0.994, because the radius formula needs the product 2 * k0 * a;
// LL2UTM multiplies by it and UTM2LL divides by it.
constexpr double kUpsK0Twice = 1.988;
constexpr double kUpsFalse = 2000000.0;

struct Ellipsoid {
  // Semi-major axis in metres, first eccentricity squared, and second eccentricity squared, e2 /
  // (1 - e2).
  double a, e2, ep2;
};

// Datum numbers count from 1 and the table from 0, hence the range test before the lookup. A
// refused datum leaves el unset, so callers must return before they use it.
bool ellipsoid(int datum, Ellipsoid& el) {
  static constexpr double axes[3][2] = {
      {6378206.4, 6356583.8}, {6378137.0, 6356752.3}, {6378137.0, 6356752.31425}};
  if (datum < 1 || datum > 3) {
    console_line("Unknown datum: " + fmt::I0(datum));
    return false;
  }
  const double a = axes[datum - 1][0], ratio = axes[datum - 1][1] / a;
  el.a = a;
  // Equals 1 - ratio^2, but the factored form loses fewer digits when the ratio is close to 1, as
  // it is here.
  el.e2 = (1.0 + ratio) * (1.0 - ratio);
  el.ep2 = el.e2 / (1.0 - el.e2);
  return true;
}

// Fortran NINT: halves away from zero.
int nint(double v) { return static_cast<int>(std::lround(v)); }

// Central meridian (degrees) for longitude in Svalbard (lat > 72, 0 < lon < 42).
double svalbard_cm(double lon) { return lon < 9.0 ? 4.5 : lon < 21.0 ? 15.0 : lon < 33.0 ? 27.0 : 37.5; }

// sqrt((1+e)^(1+e) (1-e)^(1-e)), the UPS radius constant.
double ups_c(double e) { return std::sqrt(std::pow(1.0 + e, 1.0 + e) * std::pow(1.0 - e, 1.0 - e)); }

// Transverse Mercator series about cm: easting with the false easting, northing from the
// equator (negative in the south).
void tm_forward(const Ellipsoid& el, double phi, double lam, double cm, double& easting, double& northing) {
  const double a = el.a, e2 = el.e2, ep2 = el.ep2;
  const double s = std::sin(phi), c = std::cos(phi), t = std::tan(phi);
  const double e4 = e2 * e2, e6 = e4 * e2;
  const double N = a / std::sqrt(1.0 - e2 * s * s);
  // A is the longitude difference scaled by cos(phi), the small quantity the series expands in.
  // The difference is not wrapped, so lam and cm must lie on the same turn of the circle.
  const double T = t * t, C = ep2 * c * c, A = (lam - cm) * c;
  // Meridian arc length from the equator to phi, odd in phi, which is what makes southern
  // northings negative.
  const double M = a * ((1.0 - e2 / 4.0 - 3.0 * e4 / 64.0 - 5.0 * e6 / 256.0) * phi -
                        (3.0 * e2 / 8.0 + 3.0 * e4 / 32.0 + 45.0 * e6 / 1024.0) * std::sin(2.0 * phi) +
                        (15.0 * e4 / 256.0 + 45.0 * e6 / 1024.0) * std::sin(4.0 * phi) -
                        (35.0 * e6 / 3072.0) * std::sin(6.0 * phi));
  const double A2 = A * A, A3 = A2 * A, A4 = A3 * A, A5 = A4 * A, A6 = A5 * A;
  easting = kK0 * N * (A + (1.0 - T + C) * A3 / 6.0 + (5.0 - 18.0 * T + T * T + 72.0 * C - 58.0 * ep2) * A5 / 120.0) +
            kFalseEasting;
  // Only even powers of A appear here and only odd ones in the easting, so points mirrored about
  // the central meridian share a northing and have opposite offsets from 500000.
  northing = kK0 * (M + N * t *
                            (A2 / 2.0 + (5.0 - T + 9.0 * C + 4.0 * C * C) * A4 / 24.0 +
                             (61.0 - 58.0 * T + T * T + 600.0 * C - 330.0 * ep2) * A6 / 720.0));
}

// Inverse series of the transverse Mercator about cm; `y` is the northing from the equator.
void tm_inverse(const Ellipsoid& el, double easting, double y, double cm, double& phi, double& lam) {
  const double a = el.a, e2 = el.e2, ep2 = el.ep2;
  const double e4 = e2 * e2, e6 = e4 * e2;
  const double M = y / kK0;
  // Rectifying latitude: the arc length divided by the value it would have per radian on average,
  // using the same leading coefficient as M in tm_forward.
  const double mu = M / (a * (1.0 - e2 / 4.0 - 3.0 * e4 / 64.0 - 5.0 * e6 / 256.0));
  const double r = std::sqrt(1.0 - e2);
  const double e1 = (1.0 - r) / (1.0 + r);
  const double e1_2 = e1 * e1, e1_3 = e1_2 * e1, e1_4 = e1_3 * e1;
  // Footpoint latitude, the one on the central meridian whose arc length is M. The corrections
  // below start from it, and with D = 0 it is the answer itself.
  const double phi1 = mu + (3.0 * e1 / 2.0 - 27.0 * e1_3 / 32.0) * std::sin(2.0 * mu) +
                      (21.0 * e1_2 / 16.0 - 55.0 * e1_4 / 32.0) * std::sin(4.0 * mu) +
                      (151.0 * e1_3 / 96.0) * std::sin(6.0 * mu) + (1097.0 * e1_4 / 512.0) * std::sin(8.0 * mu);
  const double s1 = std::sin(phi1), c1 = std::cos(phi1), t1 = std::tan(phi1);
  const double C1 = ep2 * c1 * c1, T1 = t1 * t1;
  const double w = 1.0 - e2 * s1 * s1;
  const double N1 = a / std::sqrt(w);
  // Radius of curvature in the meridian, against N1 across it; their ratio scales the latitude
  // correction.
  const double R1 = a * (1.0 - e2) / std::pow(w, 1.5);
  const double D = (easting - kFalseEasting) / (kK0 * N1);
  const double D2 = D * D, D3 = D2 * D, D4 = D3 * D, D5 = D4 * D, D6 = D5 * D;
  phi = phi1 - (N1 * t1 / R1) *
                   (D2 / 2.0 - (5.0 + 3.0 * T1 + 10.0 * C1 - 4.0 * C1 * C1 - 9.0 * ep2) * D4 / 24.0 +
                    (61.0 + 90.0 * T1 + 298.0 * C1 + 45.0 * T1 * T1 - 252.0 * ep2 - 3.0 * C1 * C1) * D6 / 720.0);
  lam = cm + (D - (1.0 + 2.0 * T1 + C1) * D3 / 6.0 +
              (5.0 - 2.0 * C1 + 28.0 * T1 - 3.0 * C1 * C1 + 8.0 * ep2 + 24.0 * T1 * T1) * D5 / 120.0) /
                 c1;
}

}  // namespace

void UTMZONE_LL(double lon, double lat, int& zone, int& band, double& cm) {
  // Longitude -123 gives 9.5, cut to 9, so zone 10 with meridian 9 * 6 - 177 = -123. Exactly 180
  // gives zone 61.
  zone = static_cast<int>(std::trunc(lon / 6.0 + 30.0)) + 1;
  // Latitude 85 gives 20.625 and band 21, which UTMZONE_CM turns back into 88, past the polar
  // limit of 84.
  band = nint(lat / 8.0 + 10.0);
  double cmdeg;
  if (lat < -80.0 || lat > 84.0)
    cmdeg = 0.0;
  else if (lat > 72.0 && lon > 0.0 && lon < 42.0)
    cmdeg = svalbard_cm(lon);
  else if (lat > 56.0 && lat < 64.0 && lon > 0.0 && lon < 12.0)
    cmdeg = lon < 3.0 ? 1.5 : 7.5;
  else
    cmdeg = (zone - 1) * 6.0 - 177.0;
  cm = cmdeg * kDeg;
}

void UTMZONE_CM(int zone, int band, double& cm, int& status) {
  // Zone 61 is let through because UTMZONE_LL returns it for longitude 180. Its meridian, 183, is
  // the same line as zone 1's -177, and stays 3 degrees from 180 without wrapping.
  if (zone < 1 || zone > 61) {
    console_line("Invalid grid zone format: " + fmt::I0(zone) + " " + fmt::I0(band));
    // cm is left unwritten on this path, so a caller has to test status before using it.
    status = -1;
    return;
  }
  status = 0;
  const double latb = band * 8.0 - 80.0;
  const double lonw = (zone - 1) * 6.0 - 180.0;
  double cmdeg;
  if (latb < -80.0 || latb > 84.0)
    cmdeg = 0.0;
  else if (latb > 56.0 && latb < 64.0 && lonw > 0.0 && lonw < 12.0)
    cmdeg = lonw < 3.0 ? 1.5 : 7.5;
  else if (latb > 72.0 && lonw > 0.0 && lonw < 42.0)
    cmdeg = svalbard_cm(lonw);
  else
    cmdeg = (zone - 1) * 6.0 - 177.0;
  cm = cmdeg * kDeg;
}

// Longitude and latitude come in degrees but cm in radians, as UTMZONE_LL and UTMZONE_CM deliver
// it.
bool LL2UTM(double lon, double lat, int /*zone*/, int /*band*/, double cm, int datum,
            double& easting, double& northing) {
  Ellipsoid el;
  if (!ellipsoid(datum, el)) return false;
  const double a = el.a, e2 = el.e2;
  const double phi = lat * kDeg, lam = lon * kDeg;
  if (lat >= -80.0 && lat <= 84.0) {
    tm_forward(el, phi, lam, cm, easting, northing);
    // The sign of the raw northing picks the hemisphere: a point on the equator keeps 0, and one
    // just south of it lands just below 10000000.
    if (northing < 0.0) northing += kFalseNorthingSouth;
    return true;
  }
  // Polar stereographic: the southern case mirrors the latitude.
  const double e = std::sqrt(e2);
  // s is positive for both poles, so one radius formula serves both and rho shrinks to 0 as either
  // pole is approached.
  const double s = std::sin(lat > 84.0 ? phi : -phi);
  const double rho = kUpsK0Twice * a *
                     std::sqrt(std::pow((1.0 + e * s) / (1.0 - e * s), e) * (1.0 - s) / (1.0 + s)) /
                     ups_c(e);
  easting = kUpsFalse + rho * std::sin(lam - cm);
  // The cm meridian runs down the grid from the north pole but up it from the south pole, hence
  // the opposite signs.
  northing = lat > 84.0 ? kUpsFalse - rho * std::cos(lam - cm) : kUpsFalse + rho * std::cos(lam - cm);
  return true;
}

bool UTM2LL(double easting, double northing, int zone, int band, int datum, double& lon,
            double& lat, int hemisphere) {
  double cm = 0.0;
  int status = 0;
  UTMZONE_CM(zone, band, cm, status);
  if (status == -1) {
    console_line("Unable to translate UTM to LL");
    return false;
  }
  Ellipsoid el;
  if (!ellipsoid(datum, el)) return false;
  const double a = el.a, e2 = el.e2;
  const double latb = band * 8.0 - 80.0;
  if (latb >= -80.0 && latb <= 84.0) {
    // Without a hemisphere the band decides: band 9 gives -8 and south, band 10 gives 0 and north.
    // A wrong choice shifts the northing by 10000000 m before the inverse series sees it.
    const bool south = hemisphere != 0 ? hemisphere < 0 : latb < 0.0;
    double phi = 0.0, lam = 0.0;
    tm_inverse(el, easting, south ? northing - kFalseNorthingSouth : northing, cm, phi, lam);
    lat = phi / kDeg;
    lon = lam / kDeg;
    return true;
  }
  const bool north = latb > 84.0;
  const double e = std::sqrt(e2);
  // For the south x is reversed, which pairs with the minus sign in front of atan2 when lam is
  // formed. The two must change together.
  const double x = north ? easting - kUpsFalse : kUpsFalse - easting;
  const double y = northing - kUpsFalse;
  const double rho = std::sqrt(x * x + y * y);
  const double t = rho * ups_c(e) / (kUpsK0Twice * a);
  // Conformal latitude, reached by undoing the radius formula of LL2UTM. The series that follows
  // turns it into a close geodetic starting value.
  const double chi = kPi / 2.0 - 2.0 * std::atan(t);
  const double e4 = e2 * e2, e6 = e4 * e2, e8 = e6 * e2;
  double phi = chi + (e2 / 2.0 + 5.0 * e4 / 24.0 + e6 / 12.0 + 13.0 * e8 / 360.0) * std::sin(2.0 * chi) +
               (7.0 * e4 / 48.0 + 29.0 * e6 / 240.0 + 811.0 * e8 / 11520.0) * std::sin(4.0 * chi) +
               (7.0 * e6 / 120.0 + 81.0 * e8 / 1120.0) * std::sin(6.0 * chi) +
               (4279.0 * e8 / 161280.0) * std::sin(8.0 * chi);
  // Fixed-point refinement; the iteration contracts by a factor of about e^2, so 50 passes are
  // far more than it ever needs.
  for (int k = 0; k < 50; ++k) {
    const double es = e * std::sin(phi);
    // t stays fixed, as it comes from the distance to the pole; only the eccentricity factor is
    // renewed with each phi.
    const double next = kPi / 2.0 - 2.0 * std::atan(t * std::pow((1.0 - es) / (1.0 + es), e / 2.0));
    const bool done = std::fabs(next - phi) <= 1e-14;
    phi = next;
    if (done) break;
  }
  const double lam = north ? cm + std::atan2(x, -y) : cm - std::atan2(x, y);
  lat = (north ? phi : -phi) / kDeg;
  lon = lam / kDeg;
  return true;
}

// Degrees, unlike the radians of UTMZONE_CM, so callers multiply by kDeg. There is no upper limit
// on the zone.
double UTM_ZONE_CM(int zone) { return ((zone < 1 ? 1 : zone) - 1) * 6.0 - 177.0; }

bool LL2TM(double lon, double lat, int zone, bool south, int datum, double& easting, double& northing) {
  Ellipsoid el;
  if (!ellipsoid(datum, el)) return false;
  tm_forward(el, lat * kDeg, lon * kDeg, UTM_ZONE_CM(zone) * kDeg, easting, northing);
  // Follows the flag and not the sign of the northing, so a grid straddling the equator has no
  // jump in it. TM2LL must be given the same flag.
  if (south) northing += kFalseNorthingSouth;
  return true;
}

bool TM2LL(double easting, double northing, int zone, bool south, int datum, double& lon, double& lat) {
  Ellipsoid el;
  if (!ellipsoid(datum, el)) return false;
  const double cm = UTM_ZONE_CM(zone) * kDeg;
  const double y = south ? northing - kFalseNorthingSouth : northing;
  double phi = 0.0, lam = 0.0;
  tm_inverse(el, easting, y, cm, phi, lam);
  // Newton steps on the forward series (Jacobian by differences): the inverse series alone parts
  // from the forward one by centimetres several degrees from the central meridian; after these
  // steps the two directions agree to far below a millimetre.
  constexpr double kStep = 1e-7;
  // At most eight steps, stopping early once both residuals are under 1e-7 m. The loop starts from
  // the inverse series result, which is kept if no step can be taken.
  for (int k = 0; k < 8; ++k) {
    double e0 = 0.0, n0 = 0.0, ep = 0.0, np = 0.0, el_ = 0.0, nl = 0.0;
    tm_forward(el, phi, lam, cm, e0, n0);
    // e0 already holds the false easting, so it is compared with the raw easting; n0 counts from
    // the equator, so it is compared with y.
    const double re = easting - e0, rn = y - n0;
    if (std::fabs(re) < 1e-7 && std::fabs(rn) < 1e-7) break;
    tm_forward(el, phi + kStep, lam, cm, ep, np);
    tm_forward(el, phi, lam + kStep, cm, el_, nl);
    const double j11 = (ep - e0) / kStep, j21 = (np - n0) / kStep;  // d/dphi
    const double j12 = (el_ - e0) / kStep, j22 = (nl - n0) / kStep;  // d/dlam
    const double det = j11 * j22 - j12 * j21;
    // With a singular or non-finite Jacobian the last phi and lam stand, and the call still
    // returns true.
    if (!std::isfinite(det) || det == 0.0) break;
    // Cramer's rule for the two-by-two system that maps the angle changes to the residuals re and
    // rn.
    const double dphi = (re * j22 - rn * j12) / det, dlam = (rn * j11 - re * j21) / det;
    if (!std::isfinite(dphi) || !std::isfinite(dlam)) break;
    phi += dphi;
    lam += dlam;
  }
  lat = phi / kDeg;
  lon = lam / kDeg;
  return true;
}

}  // namespace tqr
