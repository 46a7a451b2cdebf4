// Ported from @material/material-color-utilities 0.4.0 (hct/cam16, hct/viewing_conditions,
// hct/hct_solver, hct/hct), Apache-2.0; see hct.h.
#include "vondi_common/theme/color/hct.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vondi::color {

namespace {

// Converts packed ARGB colours to CAM16 and back, and finds the ARGB colour for a wanted hue,
// chroma and L* tone. ViewingConditions holds the constants of one viewing setup, and both Cam16
// directions and the solver read them, normally from the shared standard() instance. solveHctToInt
// first tries Newton's method in findResultByJ, then falls back to a bisection over the surface of
// the RGB cube, which gives up chroma to keep hue and tone. The Hct constructor goes the other way
// and measures the three values from a colour. Linear RGB, XYZ and luminance are on a 0..100 scale
// throughout.
constexpr double kPi = std::numbers::pi;

}  // namespace

// ---- Viewing conditions ------------------------------------------------------------------

ViewingConditions ViewingConditions::make(const Vec3& whitePoint, double adaptingLuminance, double backgroundLstar,
                                          double surround, bool discountingIlluminant) {
    // The white point goes through the same XYZ to cone matrix that fromIntInViewingConditions
    // applies to colours. The two copies must stay equal, or white would no longer adapt to
    // neutral.
    const Vec3& xyz = whitePoint;
    const double rW = xyz[0] * 0.401288 + xyz[1] * 0.650173 + xyz[2] * -0.051461;
    const double gW = xyz[0] * -0.250268 + xyz[1] * 1.204414 + xyz[2] * 0.045854;
    const double bW = xyz[0] * -0.002079 + xyz[1] * 0.048952 + xyz[2] * 0.953127;
    // Surround runs from 0 (dark) to 2 (average), giving f from 0.8 to 1.0. Both branches of c
    // meet at 0.59 when f is 0.9; surround 2 gives f = 1.0 and c = 0.69.
    const double f = 0.8 + surround / 10.0;
    const double c = f >= 0.9 ? lerp(0.59, 0.69, (f - 0.9) * 10.0) : lerp(0.525, 0.59, (f - 0.8) * 10.0);
    // d is the degree of adaptation to the white point: 1 treats the illuminant as fully
    // discounted, 0 not at all. The formula can stray outside that range for extreme inputs, hence
    // the clamp.
    double d = discountingIlluminant ? 1.0 : f * (1.0 - (1.0 / 3.6) * std::exp((-adaptingLuminance - 42.0) / 92.0));
    d = d > 1.0 ? 1.0 : d < 0.0 ? 0.0 : d;
    const double nc = f;
    // Each factor blends between 1 (no adaptation) and 100 / white (full adaptation). With d = 1
    // the white point lands on exactly 100 in each channel.
    const Vec3 rgbD = {d * (100.0 / rW) + 1.0 - d, d * (100.0 / gW) + 1.0 - d, d * (100.0 / bW) + 1.0 - d};
    // fl is the luminance adaptation factor. For the standard conditions the adapting luminance is
    // about 11.73, so k4 is almost zero and fl comes out near 0.1 * cbrt(58.6), about 0.39.
    const double k = 1.0 / (5.0 * adaptingLuminance + 1.0);
    const double k4 = k * k * k * k;
    const double k4F = 1.0 - k4;
    const double fl = k4 * adaptingLuminance + 0.1 * k4F * k4F * std::cbrt(5.0 * adaptingLuminance);
    // n is the background's luminance relative to white, so the background L* has to be above 0: n
    // = 0 would divide by zero in nbb. L* 50 against a white of Y 100 gives n = 0.184, z = 1.909
    // and nbb = 1.017.
    const double n = yFromLstar(backgroundLstar) / whitePoint[1];
    const double z = 1.48 + std::sqrt(n);
    const double nbb = 0.725 / std::pow(n, 0.2);
    const double ncb = nbb;
    const Vec3 rgbAFactors = {std::pow((fl * rgbD[0] * rW) / 100.0, 0.42),
                              std::pow((fl * rgbD[1] * gW) / 100.0, 0.42),
                              std::pow((fl * rgbD[2] * bW) / 100.0, 0.42)};
    // The compressed response approaches 400 but does not reach it, which is why the inverse
    // functions below divide by 400 minus the response.
    const Vec3 rgbA = {(400.0 * rgbAFactors[0]) / (rgbAFactors[0] + 27.13),
                       (400.0 * rgbAFactors[1]) / (rgbAFactors[1] + 27.13),
                       (400.0 * rgbAFactors[2]) / (rgbAFactors[2] + 27.13)};
    // Achromatic response of white, with the same weights as p2 * nbb in
    // fromIntInViewingConditions. J is the ratio of a colour's response to this one, so white
    // itself gets J = 100.
    const double aw = (2.0 * rgbA[0] + rgbA[1] + 0.05 * rgbA[2]) * nbb;
    // Positional initialisation: the values must follow the declaration order of the fields.
    // Nearly all are doubles, so a swapped pair would still compile and silently skew each
    // conversion.
    return ViewingConditions{n, aw, nbb, ncb, c, nc, rgbD, fl, std::pow(fl, 0.25), z};
}

const ViewingConditions& ViewingConditions::standard() {
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    // Initialisation of a local static is thread-safe in C++. The solver's matrices have these
    // conditions baked in, so a change to these arguments means recomputing both matrices.
    static const ViewingConditions conditions =
        make(whitePointD65(), (200.0 / kPi) * yFromLstar(50.0) / 100.0, 50.0, 2.0, false);
    return conditions;
}

// ---- CAM16 -------------------------------------------------------------------------------

Cam16 Cam16::fromInt(std::uint32_t argb) { return fromIntInViewingConditions(argb, ViewingConditions::standard()); }

// Forward CAM16 model: linear RGB to XYZ, to cone responses, adapted to the white point,
// compressed, then split into opponent axes from which hue, lightness and chroma follow. viewed()
// undoes these steps in reverse order, so a constant changed here must change there too.
Cam16 Cam16::fromIntInViewingConditions(std::uint32_t argb, const ViewingConditions& vc) {
    // The alpha byte is ignored; a translucent colour is measured as if it were opaque.
    const int red = static_cast<int>((argb & 0x00ff0000u) >> 16);
    const int green = static_cast<int>((argb & 0x0000ff00u) >> 8);
    const int blue = static_cast<int>(argb & 0x000000ffu);
    const double redL = linearized(red);
    const double greenL = linearized(green);
    const double blueL = linearized(blue);
    const double x = 0.41233895 * redL + 0.35762064 * greenL + 0.18051042 * blueL;
    const double y = 0.2126 * redL + 0.7152 * greenL + 0.0722 * blueL;
    const double z = 0.01932141 * redL + 0.11916382 * greenL + 0.95034478 * blueL;

    const double rC = 0.401288 * x + 0.650173 * y - 0.051461 * z;
    const double gC = -0.250268 * x + 1.204414 * y + 0.045854 * z;
    const double bC = -0.002079 * x + 0.048952 * y + 0.953127 * z;

    const double rD = vc.rgbD[0] * rC;
    const double gD = vc.rgbD[1] * gC;
    const double bD = vc.rgbD[2] * bC;

    // The power is taken of the absolute value and the sign put back afterwards, since a saturated
    // colour can have a negative cone response and std::pow of a negative base with a fractional
    // exponent is NaN.
    const double rAF = std::pow((vc.fl * std::abs(rD)) / 100.0, 0.42);
    const double gAF = std::pow((vc.fl * std::abs(gD)) / 100.0, 0.42);
    const double bAF = std::pow((vc.fl * std::abs(bD)) / 100.0, 0.42);

    const double rA = (signum(rD) * 400.0 * rAF) / (rAF + 27.13);
    const double gA = (signum(gD) * 400.0 * gAF) / (gAF + 27.13);
    const double bA = (signum(bD) * 400.0 * bAF) / (bAF + 27.13);

    // a is the red-green axis and b the yellow-blue one; their angle is the hue and their length
    // feeds the chroma. u and p2 are weighted sums of the same responses, for normalising chroma
    // and for lightness. hueOf repeats a and b and has to match them.
    const double a = (11.0 * rA + -12.0 * gA + bA) / 11.0;
    const double b = (rA + gA - 2.0 * bA) / 9.0;
    const double u = (20.0 * rA + 20.0 * gA + 21.0 * bA) / 20.0;
    const double p2 = (40.0 * rA + 20.0 * gA + bA) / 20.0;
    const double atan2 = std::atan2(b, a);
    const double atanDegrees = (atan2 * 180.0) / kPi;
    // atan2 gives -180..180 degrees, while hue is kept in 0..360: -90 becomes 270.
    const double hue = sanitizeDegreesDouble(atanDegrees);
    const double hueRadians = (hue * kPi) / 180.0;

    const double ac = p2 * vc.nbb;
    // Lightness relative to white: ac equals aw for white, giving 100, and black has ac = 0,
    // giving 0.
    const double j = 100.0 * std::pow(ac / vc.aw, vc.c * vc.z);
    const double q = (4.0 / vc.c) * std::sqrt(j / 100.0) * (vc.aw + 4.0) * vc.fLRoot;
    // The added turn does not alter eHue, as the cosine repeats every 360 degrees. That is why
    // viewed() and findResultByJ can use the hue as it is and still get the same eccentricity.
    const double huePrime = hue < 20.14 ? hue + 360 : hue;
    const double eHue = 0.25 * (std::cos((huePrime * kPi) / 180.0 + 2.0) + 3.8);
    const double p1 = (50000.0 / 13.0) * eHue * vc.nc * vc.ncb;
    // The 0.305 keeps the divisor above zero for black, where the responses are all 0; t is then 0
    // and so is the chroma.
    const double t = (p1 * std::sqrt(a * a + b * b)) / (u + 0.305);
    const double alpha = std::pow(t, 0.9) * std::pow(1.64 - std::pow(0.29, vc.n), 0.73);
    const double c = alpha * std::sqrt(j / 100.0);
    const double m = c * vc.fLRoot;
    const double s = 50.0 * std::sqrt((alpha * vc.c) / (vc.aw + 4.0));
    // Coordinates of the uniform CAM16-UCS space, in which plain distance approximates perceived
    // difference. J of 0 and 100 stay put and the middle is lifted: 50 becomes 85 / 1.35, about
    // 63.
    const double jstar = ((1.0 + 100.0 * 0.007) * j) / (1.0 + 0.007 * j);
    const double mstar = (1.0 / 0.0228) * std::log(1.0 + 0.0228 * m);
    const double astar = mstar * std::cos(hueRadians);
    const double bstar = mstar * std::sin(hueRadians);
    return Cam16{hue, c, j, q, m, s, jstar, astar, bstar};
}

std::uint32_t Cam16::toInt() const { return viewed(ViewingConditions::standard()); }

// Inverse of fromIntInViewingConditions. It rebuilds the colour from hue, chroma and j alone, so
// changes to the other fields of a Cam16 have no effect on the result.
std::uint32_t Cam16::viewed(const ViewingConditions& vc) const {
    // Black would divide by zero here. With alpha 0, t and gamma become 0 as well, so a and b
    // vanish and the result is a neutral grey of lightness j.
    const double alpha = chroma == 0.0 || j == 0.0 ? 0.0 : chroma / std::sqrt(j / 100.0);
    const double t = std::pow(alpha / std::pow(1.64 - std::pow(0.29, vc.n), 0.73), 1.0 / 0.9);
    const double hRad = (hue * kPi) / 180.0;
    const double eHue = 0.25 * (std::cos(hRad + 2.0) + 3.8);
    const double ac = vc.aw * std::pow(j / 100.0, 1.0 / vc.c / vc.z);
    const double p1 = eHue * (50000.0 / 13.0) * vc.nc * vc.ncb;
    const double p2 = ac / vc.nbb;
    const double hSin = std::sin(hRad);
    const double hCos = std::cos(hRad);
    // Recovers the length of the (a, b) vector. In the forward direction t depends on u, which
    // itself contains a and b; this is that equation solved for the length, with the hue direction
    // known.
    const double gamma = (23.0 * (p2 + 0.305) * t) / (23.0 * p1 + 11.0 * t * hCos + 108.0 * t * hSin);
    const double a = gamma * hCos;
    const double b = gamma * hSin;
    // Solves the forward equations for p2, a and b back into the three compressed responses.
    const double rA = (460.0 * p2 + 451.0 * a + 288.0 * b) / 1403.0;
    const double gA = (460.0 * p2 - 891.0 * a - 261.0 * b) / 1403.0;
    const double bA = (460.0 * p2 - 220.0 * a - 6300.0 * b) / 1403.0;
    // Inverts x = 400f / (f + 27.13): a response of 200 gives f = 27.13 * 200 / 200 = 27.13, which
    // compresses to 200 again. The max keeps std::pow from a negative base when a response beyond
    // 400 makes the divisor negative.
    const double rCBase = std::max(0.0, (27.13 * std::abs(rA)) / (400.0 - std::abs(rA)));
    const double rC = signum(rA) * (100.0 / vc.fl) * std::pow(rCBase, 1.0 / 0.42);
    const double gCBase = std::max(0.0, (27.13 * std::abs(gA)) / (400.0 - std::abs(gA)));
    const double gC = signum(gA) * (100.0 / vc.fl) * std::pow(gCBase, 1.0 / 0.42);
    const double bCBase = std::max(0.0, (27.13 * std::abs(bA)) / (400.0 - std::abs(bA)));
    const double bC = signum(bA) * (100.0 / vc.fl) * std::pow(bCBase, 1.0 / 0.42);
    // Undoes the white point adaptation; the matrix that follows is the inverse of the XYZ to cone
    // matrix.
    const double rF = rC / vc.rgbD[0];
    const double gF = gC / vc.rgbD[1];
    const double bF = bC / vc.rgbD[2];
    const double x = 1.86206786 * rF - 1.01125463 * gF + 0.14918677 * bF;
    const double y = 0.38752654 * rF + 0.62144744 * gF - 0.00897398 * bF;
    const double z = -0.01584150 * rF - 0.03412294 * gF + 1.04996444 * bF;
    return argbFromXyz(x, y, z);
}

// ---- HCT solver --------------------------------------------------------------------------

namespace {

// Goes from linear RGB straight to adapted cone responses already scaled by fl / 100, folding the
// XYZ, cone and discount steps into one. The values hold for ViewingConditions::standard() only.
constexpr Matrix3 kScaledDiscountFromLinrgb = {{
    {0.001200833568784504, 0.002389694492170889, 0.0002795742885861124},
    {0.0005891086651375999, 0.0029785502573438758, 0.0003270666104008398},
    {0.00010146692491640572, 0.0005364214359186694, 0.0032979401770712076},
}};

// Inverse of kScaledDiscountFromLinrgb; the two must be changed together.
constexpr Matrix3 kLinrgbFromScaledDiscount = {{
    {1373.2198709594231, -1100.4251190754821, -7.278681089101213},
    {-271.815969077903, 559.6580465940733, -32.46047482791194},
    {1.9622899599665666, -57.173814538844006, 308.7233197812385},
}};

// Weights of red, green and blue in Y, equal to the y row in fromIntInViewingConditions. They add
// up to 1, so white has Y = 100.
constexpr Vec3 kYFromLinrgb = {0.2126, 0.7152, 0.0722};

// Linear values halfway between neighbouring 8-bit channel levels: entry i is level i + 0.5 on the
// 0..100 scale. Entry 0 is 0.5 / 255 / 12.92 * 100 = 0.01518. Two points with no such plane
// between them round to the same level, which tells bisectToLimit when to stop. Valid indices are
// 0..254.
constexpr double kCriticalPlanes[] = {
    0.015176349177441876, 0.045529047532325624, 0.07588174588720938,
    0.10623444424209313, 0.13658714259697685, 0.16693984095186062,
    0.19729253930674434, 0.2276452376616281, 0.2579979360165119,
    0.28835063437139563, 0.3188300904430532, 0.350925934958123,
    0.3848314933096426, 0.42057480301049466, 0.458183274052838,
    0.4976837250274023, 0.5391024159806381, 0.5824650784040898,
    0.6277969426914107, 0.6751227633498623, 0.7244668422128921,
    0.775853049866786, 0.829304845476233, 0.8848452951698498,
    0.942497089126609, 1.0022825574869039, 1.0642236851973577,
    1.1283421258858297, 1.1946592148522128, 1.2631959812511864,
    1.3339731595349034, 1.407011200216447, 1.4823302800086415,
    1.5599503113873272, 1.6398909516233677, 1.7221716113234105,
    1.8068114625156377, 1.8938294463134073, 1.9832442801866852,
    2.075074464868551, 2.1693382909216234, 2.2660538449872063,
    2.36523901573795, 2.4669114995532007, 2.5710888059345764,
    2.6777882626779785, 2.7870270208169257, 2.898822059350997,
    3.0131901897720907, 3.1301480604002863, 3.2497121605402226,
    3.3718988244681087, 3.4967242352587946, 3.624204428461639,
    3.754355295633311, 3.887192587735158, 4.022731918402185,
    4.160988767090289, 4.301978482107941, 4.445716283538092,
    4.592217266055746, 4.741496401646282, 4.893568542229298,
    5.048448422192488, 5.20615066083972, 5.3666897647573375,
    5.5300801301023865, 5.696336044816294, 5.865471690767354,
    6.037501145825082, 6.212438385869475, 6.390297286737924,
    6.571091626112461, 6.7548350853498045, 6.941541251256611,
    7.131223617812143, 7.323895587840543, 7.5195704746346665,
    7.7182615035334345, 7.919981813454504, 8.124744458384042,
    8.332562408825165, 8.543448553206703, 8.757415699253682,
    8.974476575321063, 9.194643831691977, 9.417930041841839,
    9.644347703669503, 9.873909240696694, 10.106627003236781,
    10.342513269534024, 10.58158024687427, 10.8238400726681,
    11.069304815507364, 11.317986476196008, 11.569896988756009,
    11.825048221409341, 12.083451977536606, 12.345119996613247,
    12.610063955123938, 12.878295467455942, 13.149826086772048,
    13.42466730586372, 13.702830557985108, 13.984327217668513,
    14.269168601521828, 14.55736596900856, 14.848930523210871,
    15.143873411576273, 15.44220572664832, 15.743938506781891,
    16.04908273684337, 16.35764934889634, 16.66964922287304,
    16.985093187232053, 17.30399201960269, 17.62635644741625,
    17.95219714852476, 18.281524751807332, 18.614349837764564,
    18.95068293910138, 19.290534541298456, 19.633915083172692,
    19.98083495742689, 20.331304511189067, 20.685334046541502,
    21.042933821039977, 21.404114048223256, 21.76888489811322,
    22.137256497705877, 22.50923893145328, 22.884842241736916,
    23.264076429332462, 23.6469514538663, 24.033477234264016,
    24.42366364919083, 24.817520537484558, 25.21505769858089,
    25.61628489293138, 26.021211842414342, 26.429848230738664,
    26.842203703840827, 27.258287870275353, 27.678110301598522,
    28.10168053274597, 28.529008062403893, 28.96010235337422,
    29.39497283293396, 29.83362889318845, 30.276079891419332,
    30.722335150426627, 31.172403958865512, 31.62629557157785,
    32.08401920991837, 32.54558406207592, 33.010999283389665,
    33.4802739966603, 33.953417292456834, 34.430438229418264,
    34.911345834551085, 35.39614910352207, 35.88485700094671,
    36.37747846067349, 36.87402238606382, 37.37449765026789,
    37.87891309649659, 38.38727753828926, 38.89959975977785,
    39.41588851594697, 39.93615253289054, 40.460400508064545,
    40.98864111053629, 41.520882981230194, 42.05713473317016,
    42.597404951718396, 43.141702194811224, 43.6900349931913,
    44.24241185063697, 44.798841244188324, 45.35933162437017,
    45.92389141541209, 46.49252901546552, 47.065252796817916,
    47.64207110610409, 48.22299226451468, 48.808024568002054,
    49.3971762874833, 49.9904556690408, 50.587870934119984,
    51.189430279724725, 51.79514187861014, 52.40501387947288,
    53.0190544071392, 53.637271562750364, 54.259673423945976,
    54.88626804504493, 55.517063457223934, 56.15206766869424,
    56.79128866487574, 57.43473440856916, 58.08241284012621,
    58.734331877617365, 59.39049941699807, 60.05092333227251,
    60.715611475655585, 61.38457167773311, 62.057811747619894,
    62.7353394731159, 63.417162620860914, 64.10328893648692,
    64.79372614476921, 65.48848194977529, 66.18756403501224,
    66.89098006357258, 67.59873767827808, 68.31084450182222,
    69.02730813691093, 69.74813616640164, 70.47333615344107,
    71.20291564160104, 71.93688215501312, 72.67524319850172,
    73.41800625771542, 74.16517879925733, 74.9167682708136,
    75.67278210128072, 76.43322770089146, 77.1981124613393,
    77.96744375590167, 78.74122893956174, 79.51947534912904,
    80.30219030335869, 81.08938110306934, 81.88105503125999,
    82.67721935322541, 83.4778813166706, 84.28304815182372,
    85.09272707154808, 85.90692527145302, 86.72564993000343,
    87.54890820862819, 88.3767072518277, 89.2090541872801,
    90.04595612594655, 90.88742016217518, 91.73345337380438,
    92.58406282226491, 93.43925555268066, 94.29903859396902,
    95.16341895893969, 96.03240364439274, 96.9059996312159,
    97.78421388448044, 98.6670533535366, 99.55452497210776,
};

// std::fmod keeps the sign of its first argument, so eight half-turns are added first to make it
// positive. The differences passed in here stay well above -8 pi, so the result is in 0..2 pi.
double sanitizeRadians(double angle) { return std::fmod(angle + kPi * 8, kPi * 2); }

// Keeps the fraction instead of rounding to a whole level, since the critical planes lie between
// levels. 0 maps to 0 and 100 to 255.
double trueDelinearized(double rgbComponent) {
    const double normalized = rgbComponent / 100.0;
    double delinearized = 0.0;
    if (normalized <= 0.0031308) {
        delinearized = normalized * 12.92;
    } else {
        delinearized = 1.055 * std::pow(normalized, 1.0 / 2.4) - 0.055;
    }
    return delinearized * 255.0;
}

// Same compression as in fromIntInViewingConditions, but without fl, which the matrix has already
// applied.
double chromaticAdaptation(double component) {
    const double af = std::pow(std::abs(component), 0.42);
    return signum(component) * 400.0 * af / (af + 27.13);
}

// The hue of a linear RGB colour in radians, -pi..pi.
double hueOf(const Vec3& linrgb) {
    const Vec3 scaledDiscount = matrixMultiply(linrgb, kScaledDiscountFromLinrgb);
    const double rA = chromaticAdaptation(scaledDiscount[0]);
    const double gA = chromaticAdaptation(scaledDiscount[1]);
    const double bA = chromaticAdaptation(scaledDiscount[2]);
    const double a = (11.0 * rA + -12.0 * gA + bA) / 11.0;
    const double b = (rA + gA - 2.0 * bA) / 9.0;
    return std::atan2(b, a);
}

// True when turning upwards from a reaches b before c, across the wrap too. With a = 3, b = -3 and
// c = 0 the turns are 0.28 and 3.28, so b comes first. When a equals c the answer is false
// whatever b is.
bool areInCyclicOrder(double a, double b, double c) {
    const double deltaAB = sanitizeRadians(b - a);
    const double deltaAC = sanitizeRadians(c - a);
    return deltaAB < deltaAC;
}

// Position of mid between source and target as a fraction; the two must differ. bisectToLimit
// skips an axis on which its ends are equal for that reason.
double intercept(double source, double mid, double target) { return (mid - source) / (target - source); }

Vec3 lerpPoint(const Vec3& source, double t, const Vec3& target) {
    return {source[0] + (target[0] - source[0]) * t, source[1] + (target[1] - source[1]) * t,
            source[2] + (target[2] - source[2]) * t};
}

// The point on the line through source and target whose given axis has the wanted coordinate. The
// other two channels move in proportion.
Vec3 setCoordinate(const Vec3& source, double coordinate, const Vec3& target, int axis) {
    const double t = intercept(source[axis], coordinate, target[axis]);
    return lerpPoint(source, t, target);
}

bool isBounded(double x) { return 0.0 <= x && x <= 100.0; }

// The nth of the twelve edges of the RGB cube, cut by the plane of luminance y;
// {-1, -1, -1} when the cut lies outside the cube.
Vec3 nthVertex(double y, int n) {
    const double kR = kYFromLinrgb[0];
    const double kG = kYFromLinrgb[1];
    const double kB = kYFromLinrgb[2];
    // n % 4 walks the four corners (0, 0), (0, 100), (100, 0), (100, 100) of the two fixed
    // channels, and n / 4 picks the channel solved from y: red, green, then blue. For y = 10, n =
    // 0 gives red 10 / 0.2126 = 47.04, while n = 8 would need blue 138.5 and is rejected.
    const double coordA = n % 4 <= 1 ? 0.0 : 100.0;
    const double coordB = n % 2 == 0 ? 0.0 : 100.0;
    if (n < 4) {
        const double g = coordA;
        const double b = coordB;
        const double r = (y - g * kG - b * kB) / kR;
        if (isBounded(r)) return {r, g, b};
        return {-1.0, -1.0, -1.0};
    }
    if (n < 8) {
        const double b = coordA;
        const double r = coordB;
        const double g = (y - r * kR - b * kB) / kG;
        if (isBounded(g)) return {r, g, b};
        return {-1.0, -1.0, -1.0};
    }
    const double r = coordA;
    const double g = coordB;
    const double b = (y - r * kR - g * kG) / kB;
    if (isBounded(b)) return {r, g, b};
    return {-1.0, -1.0, -1.0};
}

// Finds the two cube-edge points of luminance y whose hues enclose the target. It starts with the
// full circle and lets each further vertex inside the current arc shorten it. Needs 0 < y < 100,
// so that the plane really cuts the cube; with no vertex found both ends stay at -1.
std::array<Vec3, 2> bisectToSegment(double y, double targetHue) {
    Vec3 left = {-1.0, -1.0, -1.0};
    Vec3 right = left;
    double leftHue = 0.0;
    double rightHue = 0.0;
    bool initialized = false;
    bool uncut = true;
    for (int n = 0; n < 12; n++) {
        const Vec3 mid = nthVertex(y, n);
        // Real coordinates are at least 0, so a negative red marks a missed edge.
        if (mid[0] < 0) continue;
        const double midHue = hueOf(mid);
        if (!initialized) {
            left = mid;
            right = mid;
            leftHue = midHue;
            rightHue = midHue;
            initialized = true;
            continue;
        }
        // After the first vertex both ends have the same hue, and areInCyclicOrder would refuse
        // each candidate. uncut lets the second vertex through to split the circle.
        if (uncut || areInCyclicOrder(leftHue, midHue, rightHue)) {
            uncut = false;
            if (areInCyclicOrder(leftHue, targetHue, midHue)) {
                right = mid;
                rightHue = midHue;
            } else {
                left = mid;
                leftHue = midHue;
            }
        }
    }
    return {left, right};
}

Vec3 midpoint(const Vec3& a, const Vec3& b) {
    return {(a[0] + b[0]) / 2, (a[1] + b[1]) / 2, (a[2] + b[2]) / 2};
}

// Index of the nearest plane at or below, and at or above, a channel value. For 3.2 these are 2
// (level 2.5) and 3 (level 3.5); for 0 the lower is -1 and for 255 the upper is 255, both just
// outside the table.
int criticalPlaneBelow(double x) { return static_cast<int>(std::floor(x - 0.5)); }
int criticalPlaneAbove(double x) { return static_cast<int>(std::ceil(x - 0.5)); }

// Narrows the segment one channel at a time until its ends fall between neighbouring planes. Each
// point is a linear blend of two points of luminance y, so the luminance holds and only the hue is
// searched.
Vec3 bisectToLimit(double y, double targetHue) {
    const auto segment = bisectToSegment(y, targetHue);
    Vec3 left = segment[0];
    double leftHue = hueOf(left);
    Vec3 right = segment[1];
    for (int axis = 0; axis < 3; axis++) {
        if (left[axis] != right[axis]) {
            int lPlane = -1;
            int rPlane = 255;
            // The planes are chosen outwards from the segment, so both ends start enclosed
            // whichever way the channel runs.
            if (left[axis] < right[axis]) {
                lPlane = criticalPlaneBelow(trueDelinearized(left[axis]));
                rPlane = criticalPlaneAbove(trueDelinearized(right[axis]));
            } else {
                lPlane = criticalPlaneAbove(trueDelinearized(left[axis]));
                rPlane = criticalPlaneBelow(trueDelinearized(right[axis]));
            }
            // Eight halvings are enough for the widest span, -1 to 255. The middle index lies
            // strictly between the two planes, so it stays within the table even from those outer
            // values.
            for (int i = 0; i < 8; i++) {
                if (std::abs(rPlane - lPlane) <= 1) break;
                const int mPlane = static_cast<int>(std::floor((lPlane + rPlane) / 2.0));
                const double midPlaneCoordinate = kCriticalPlanes[mPlane];
                const Vec3 mid = setCoordinate(left, midPlaneCoordinate, right, axis);
                const double midHue = hueOf(mid);
                if (areInCyclicOrder(leftHue, targetHue, midHue)) {
                    right = mid;
                    rPlane = mPlane;
                } else {
                    left = mid;
                    leftHue = midHue;
                    lPlane = mPlane;
                }
            }
        }
    }
    return midpoint(left, right);
}

// Inverse of chromaticAdaptation. Unlike the same step in viewed() it does not divide by fl,
// because kLinrgbFromScaledDiscount does that.
double inverseChromaticAdaptation(double adapted) {
    const double adaptedAbs = std::abs(adapted);
    const double base = std::max(0.0, 27.13 * adaptedAbs / (400.0 - adaptedAbs));
    return signum(adapted) * std::pow(base, 1.0 / 0.42);
}

// Newton's method on J for the exact colour; 0 when it leaves the sRGB gamut.
std::uint32_t findResultByJ(double hueRadians, double chroma, double y) {
    // First guess for J from the luminance: y = 18.4 starts at about 47. A start near the answer
    // matters, as there are only five rounds.
    double j = std::sqrt(y) * 11.0;
    const ViewingConditions& vc = ViewingConditions::standard();
    // Whatever does not depend on j is computed once, outside the loop. The steps inside mirror
    // viewed() and have to stay in line with it.
    const double tInnerCoeff = 1 / std::pow(1.64 - std::pow(0.29, vc.n), 0.73);
    const double eHue = 0.25 * (std::cos(hueRadians + 2.0) + 3.8);
    const double p1 = eHue * (50000.0 / 13.0) * vc.nc * vc.ncb;
    const double hSin = std::sin(hueRadians);
    const double hCos = std::cos(hueRadians);
    for (int iterationRound = 0; iterationRound < 5; iterationRound++) {
        const double jNormalized = j / 100.0;
        const double alpha = chroma == 0.0 || j == 0.0 ? 0.0 : chroma / std::sqrt(jNormalized);
        const double t = std::pow(alpha * tInnerCoeff, 1.0 / 0.9);
        const double ac = vc.aw * std::pow(jNormalized, 1.0 / vc.c / vc.z);
        const double p2 = ac / vc.nbb;
        const double gamma = 23.0 * (p2 + 0.305) * t / (23.0 * p1 + 11 * t * hCos + 108.0 * t * hSin);
        const double a = gamma * hCos;
        const double b = gamma * hSin;
        const double rA = (460.0 * p2 + 451.0 * a + 288.0 * b) / 1403.0;
        const double gA = (460.0 * p2 - 891.0 * a - 261.0 * b) / 1403.0;
        const double bA = (460.0 * p2 - 220.0 * a - 6300.0 * b) / 1403.0;
        const double rCScaled = inverseChromaticAdaptation(rA);
        const double gCScaled = inverseChromaticAdaptation(gA);
        const double bCScaled = inverseChromaticAdaptation(bA);
        const Vec3 linrgb = matrixMultiply({rCScaled, gCScaled, bCScaled}, kLinrgbFromScaledDiscount);
        // A negative channel means no sRGB colour has this hue and chroma at the current j. The 0
        // sends solveHctToInt to the bisection.
        if (linrgb[0] < 0 || linrgb[1] < 0 || linrgb[2] < 0) return 0;
        const double kR = kYFromLinrgb[0];
        const double kG = kYFromLinrgb[1];
        const double kB = kYFromLinrgb[2];
        const double fnj = kR * linrgb[0] + kG * linrgb[1] + kB * linrgb[2];
        // Also protects the division by fnj in the Newton step.
        if (fnj <= 0) return 0;
        // The fifth round accepts its colour even if the luminance is still off by more than
        // 0.002. The limit of 100.01 lets white-level channels pass despite rounding.
        if (iterationRound == 4 || std::abs(fnj - y) < 0.002) {
            if (linrgb[0] > 100.01 || linrgb[1] > 100.01 || linrgb[2] > 100.01) return 0;
            return argbFromLinrgb(linrgb);
        }
        // Luminance grows roughly with the square of j, so its slope is taken as 2 * fnj / j. With
        // j = 50, fnj = 20 and y = 18 the next j is 50 - 2 * 50 / 40 = 47.5.
        j = j - (fnj - y) * j / (2 * fnj);
    }
    return 0;
}

}  // namespace

std::uint32_t solveHctToInt(double hueDegrees, double chroma, double lstar) {
    // Without chroma the hue has no meaning, and at either end of the tone range there is only
    // black or white. Returning early also keeps y strictly inside the range that bisectToSegment
    // needs.
    if (chroma < 0.0001 || lstar < 0.0001 || lstar > 99.9999) return argbFromLstar(lstar);
    hueDegrees = sanitizeDegreesDouble(hueDegrees);
    const double hueRadians = hueDegrees / 180 * kPi;
    const double y = yFromLstar(lstar);
    const std::uint32_t exactAnswer = findResultByJ(hueRadians, chroma, y);
    if (exactAnswer != 0) return exactAnswer;
    // The requested chroma is not passed on: the colour comes from the cube's surface, at the
    // chroma available there for this hue and luminance.
    return argbFromLinrgb(bisectToLimit(y, hueRadians));
}

// ---- HCT ---------------------------------------------------------------------------------

Hct::Hct(std::uint32_t argb) : argb_(argb) {
    const Cam16 cam = Cam16::fromInt(argb);
    hue_ = cam.hue;
    chroma_ = cam.chroma;
    // Tone is L*, computed from the colour itself, and not the CAM16 lightness j. All three values
    // are measured, so a colour that solveHctToInt had to desaturate shows the chroma it reached,
    // not the one requested.
    tone_ = lstarFromArgb(argb);
}

}  // namespace vondi::color
