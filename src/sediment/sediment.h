// Sediment transport: settings, size classes, bed layers and the per-cell sediment state.
//
// Settings are reset by SED_DEFAULT, set by SED_CARDS and the two block readers while the card
// file is read, and completed by SED_INIT. Texts are held without trailing blanks. Option codes
// index the name tables below; -1 means "not given" (start-up or the step decides), 0 none.
#pragma once

#include <array>
#include <cfloat>
#include <string>
#include <vector>

#include "utilities/array.h"
#include "sediment/sed_lib.h"  // SHIELDS_SOULSBY and the other grain relations

namespace tqr {

// One size class. Diameters in mm; -1 when not given.
struct SEDCLASS {
  std::string name;            // up to 100 characters
  int idiaminput = 0;          // 0 not given, 1 characteristic diameter, 2 diameter limits
  float diamchar = -1.0f;      // characteristic diameter, mm
  float diamlower = -1.0f;     // lower limit, mm
  float diamupper = -1.0f;     // upper limit, mm
  int ifallvel = 0;            // 0 not given, 1 user value, 2 Soulsby, 3 Wu-Wang
  float fallvel = -1.0f;       // user fall velocity, m/s
  int icritshear = 0;          // 0 not given, 1 Shields given, 2 stress given, 3 Soulsby, 4 Wu
  float shieldscrit = -1.0f;   // critical Shields parameter
  float taucrit = -1.0f;       // critical shear stress, Pa
  float coreyshape = 0.7f;     // Corey shape factor
};

// A percentile grain-size dataset of a bed layer.
struct PER_DSET {
  std::string file, path;
  Array1<float> values;  // per cell, m; filled at initialisation
  bool given = false;    // a dataset was named for this percentile
};

// One bed layer; layer 1 is the top (mixing) layer.
struct BED_LAYER {
  int ithickinput = 0;          // thickinputnames: 0 none, 1 constant, 2 layer thickness, 3 dataset
  float thickconst = -999.0f;   // constant layer thickness, m; -999 when not given
  std::string thickfile, thickpath;
  bool specified = false;       // the layer was described by a block or a composition card
  int icompinput = 0;           // compinputnames
  Array1<float> fractions;      // per class; empty until given
  float sigma = -999.0f;        // geometric standard deviation of the grain sizes
  std::array<PER_DSET, 14> perdset{};  // entries 1..13 follow `percentiles`; entry 0 unused
  std::string fracfile, fracpath;
  int inheritedfrom = 0;        // the layer whose composition this one took at start-up; 0 own input
};

// Values of BED_CONSOLIDATION: six reals, one real per bed layer, one integer, four reals.
struct CONSOLPAR {
  std::array<float, 6> head{};
  Array1<float> layer;
  int ival = 0;
  std::array<float, 4> tail{};
};

constexpr int kNumPercentiles = 13;

// One entry of the sediment balance tables (entry 0 all classes, k class k), m3; pcterror in %.
// `rounding` is the part of the bed change that is the rounding booked to the bed (the class rows'
// float rounding and the rescaling of the concentrations to the new depths).
struct SEDBAL_TYPE {
  double storage = 0.0, bedchange = 0.0, erosion = 0.0, deposition = 0.0, balance = 0.0,
         efflux = 0.0, scale = 0.0, pcterror = 0.0, rounding = 0.0;
};

// Volumes (m3 of solids) of one class over a step that moves the classes by its own face fluxes
// (the explicit step): held in the cells it computes before and after its update, and carried into
// and out of those cells through the faces around them and by boundary values imposed on them.
struct SEDBAL_FLOW {
  double before = 0.0, after = 0.0, inflow = 0.0, outflow = 0.0;
};

// What such a step hands SED_BALANCE besides its class volumes (sedbalflow): the cells it computes
// (only these count) and the share of dzb it applied to the bed.
struct SEDBAL_HOOK {
  bool (*counted)(int cell) = nullptr;
  double bedscale = 1.0;
};

// A sediment boundary string with its rate series (kg/s); sources use itype 3 and 4.
struct SED_DRIVER {
  int nbndcells = 0;
  Array1<int> cells, faces;   // (nbndcells) active cells and the open face of each
  int ntimes = 0;
  int inc = 0;                // last series time at or before the current time; 0 before the first
  int itype = 0;              // 1 total series, 2 one series per class
  Array1<float> times;        // (ntimes) hours
  Array2<float> val;          // (ntimes, nsed); a total series fills column 1
};

struct SED_DEF {
  // ---- Module switches, formulas and their coefficients ----
  bool sedtrans = false;
  int sedmodel = 1;             // sedmodelnames: 1 NET, 3 EXNER (which computes no capacity)
  int icapac = 1;               // capacnames
  float scalebed = 1.0f, scalesus = 1.0f;  // factors on the bed-load and suspended-load parts
  float cmax = 200.0f;          // largest capacity and concentration, kg/m3
  float awatanabe = 0.5f;       // coefficient A of the Watanabe formula
  float effb = 0.003f, blp = 0.002f, slp = 0.3f;  // DUN2MAR coefficients

  // ---- Sediment and grain size ----
  int nsed = 0;                 // size classes
  bool singlesize = true;
  float diamconst = 0.0f;       // single grain size, mm; 0 when none
  bool constgrain = false, transgrain = false, d50grain = false, vard50 = false;
  float rhosed = 2650.0f;       // sediment density, kg/m3
  float poros = 0.4f;
  float sedcorey = 0.7f;        // Corey shape factor

  // ---- Concentration profile and mixing ----
  int concprofile = 1;          // concprofnames
  int btkprofile = 1;           // 0 constant btkconst, 1 exponential, 2 Rouse
  float btkconst = 0.3f;
  float schmidt = 1.0f;
  bool constmix = false;
  float sedmixconst = 0.0f;     // m2/s
  float bldisp = 0.0f;

  // ---- Morphology and the morphologic acceleration factor ----
  float morfac = 1.0f, morfac0 = 1.0f, morfacramp = 1.0f;
  float tmorfacramp = 0.0f;     // ramp duration of the factor, hours; 0 no ramp
  bool morfacrampinfo = false;
  std::string morfacfile = "morfac_ramp.txt";
  bool calcmorph = false;       // the bed changes during the current step
  float tmorphstart = 0.0f;     // hours
  float dzbmax = 0.5f;          // m
  bool calcbedcomp = true;
  float tbedcompstart = 0.0f;   // hours

  // ---- Hiding and exposure, bed slope and avalanching ----
  int ihidexp = -1;             // hidexpnames
  float hidexpcoef = -1.0f, hidexpmin = 0.01f, hidexpmax = 100.0f;
  bool bedslope = true;
  float slopecoef = 0.1f;
  int ibedslope = -1;           // bedslopenames
  float slopecoefbed = 1.6f, slopecoefsus = 0.02f;
  bool avalanche = false;
  float reposeangle = 32.0f;    // degrees
  int avalmaxiter = 200;
  float avalrelax = 0.1f;

  // ---- Adaptation ----
  int iadapttot = 1;            // adapttotnames
  float lentot = 10.0f, lenerostot = 10.0f, lendepotot = 5.0f, ttot = 2.0f;  // m, m, m, s
  std::string adaptlenfile, adaptlenpath;
  int iadaptsus = 1;            // adaptsusnames
  float lensus = 10.0f, lenerossus = 10.0f, lendeposus = 5.0f, tsus = 2.0f, alphasus = 2.0f;
  int iadaptbed = 1;            // adaptbednames
  float lenbed = 10.0f, lenerosbed = 10.0f, lendepobed = 5.0f, tbed = 2.0f, depthfacbed = 10.0f;
  int iadaptdiam = 1;

  // ---- Bed layers and mixing layer ----
  int nlay = 0;
  int nlaygiven = 0;            // layers the cards give (the bed keeps at least 5)
  int nlayspec = 0;             // layers specified so far (the bed-layer blocks count them)
  bool dmconston = false;
  float dmconst = 0.01f;        // mixing-layer thickness, m
  float dmmin = 0.0001f, dbmin = 0.05f, dbmax = 0.5f;  // m
  Array1<SEDCLASS> sedclass;    // nsed records, finest first
  Array1<BED_LAYER> bedlay;     // nlay records

  // ---- Hard bottom ----
  bool hardbottom = false;
  std::string hbfile, hbpath;
  int nhardbottom = 0;

  // ---- Sediment boundaries ----
  int iinflowbc = 1;            // 1 capacity, 2 given inflow rate
  float qtinflow = 0.0f;        // kg/s
  float inflowfac = 1.0f;
  int nsedflux = 0, nsedsrc = 0, nsedbnd = 0;
  std::string sedfluxname, sedsrcname;
  std::vector<std::string> sedfluxpath, sedsrcpath;
  int nseddriver = 0;
  Array1<SED_DRIVER> seddriver;  // flux records: card-listed strings, then boundary strings
  Array1<SED_DRIVER> sedsource;  // source strings, read and checked; nothing applies them
  Array2<float> sedflux;         // (nsedbnd, nsed) class rate entering through each record, kg/s

  // ---- Wave-induced transport ----
  bool wavesedtrans = false;
  float scaleonshore = 1.0f, scaleoffshore = 1.0f, scaleasym = 1.0f, scaleroller = 1.0f,
        scaleundertow = 1.0f;

  // ---- Iterations, tolerances and the balance ----
  int maxitersed = -1;          // -1: start-up computes it
  int maxiterbed = 10;
  bool sedcoupling = true;
  float tolconc = 1.0e-8f, tolcomp = 1.0e-8f;
  bool sedbalance = false;

  // ---- Percentiles ----
  // Percentile list and the output flag of each entry (entries 1..13; entry 0 unused).
  std::array<int, 14> percentiles{0, 5, 10, 16, 20, 30, 35, 40, 50, 65, 75, 84, 90, 95};
  std::array<bool, 14> perflag{};
  // For a percentile p of 1..99, its entry in `percentiles`; 0 when it has none (entry 0 unused).
  std::array<int, 100> iper = [] {
    std::array<int, 100> a{};
    const int p[kNumPercentiles] = {5, 10, 16, 20, 30, 35, 40, 50, 65, 75, 84, 90, 95};
    for (int k = 1; k <= kNumPercentiles; ++k) a[p[k - 1]] = k;
    return a;
  }();
  int nperdset = 0;

  // ---- Erosion redistribution at dry cells ----
  float dryerosfrac = 0.5f, dryslopemin = 0.2f, dryslopemax = 0.5f;
  bool seddryon = false;

  // ---- Cohesive sediment and consolidation (held, not used) ----
  bool cohesive = false;
  std::array<float, 20> cohespar{};  // entries 1..19
  bool consolidation = false;
  CONSOLPAR consolpar;

  // ---- Constants derived at initialisation ----
  float solidfrac = 0.6f;       // 1 - poros
  float sgrav = 2.585f;         // rhosed / rhow
  float sgm1g = 0.0f;           // (sgrav - 1) grav
  float dstarfac = 0.0f;        // dimensionless grain size of a 1 m grain
  float awatrg = 0.0f;          // awatanabe / (rhow grav)
  float wavfacsuson = 1.0f, wavfacbedon = 1.0f, wavfacsusoff = 1.0f, wavfacbedoff = 1.0f;

  // ---- Per-class grain properties ----
  Array1<float> dstar, thetacr, taucr, coreyk;  // D*, critical Shields number and stress (Pa), Corey factor

  // ---- Per-cell state ----
  Array1<float> zb1;                 // per cell
  // The bed elevation accumulated in double (zb is its float copy): zbd1 at the start of the
  // step, zbd = zbd1 + dzb after it, so that no bed change is lost to the rounding of zb.
  Array1<double> zbd, zbd1;
  // The bed gradients the last bed-gradient evaluation started from: on polygonal and joint
  // cells the gradient reconstructs from them, so a restart starts its evaluation from them.
  Array1<float> dzbxentry, dzbyentry;
  // Per open-boundary face (the strings' cells in order) and class: the face coefficient of the
  // last solve where water flows in (0 where it flows out), for the sediment it carries.
  Array2<float> bndsedcoef;
  // Per cell and class: the change the limits 0 and cmax made to the last solved concentration.
  Array2<float> ctkclip;
  // Per class (0 all): the implicit step's efflux through the open boundaries, m3, taken from the
  // solved concentrations before the bed update rescales them to the new depths.
  Array1<double> sedbaleff;
  // Per cell and class of a mixture: what the last solve's row left unbalanced in double (kg/s),
  // the rounding of the float row and of its solved values, which the class's bed takes.
  Array2<double> ctkrow;
  // Per cell of a mixture: the class row's own source and diagonal (time term, outflow and bed
  // exchange) as assembled in float, and what the deferred correction, the open boundaries and
  // the structures added to them.
  Array2<float> wown, wadd;
  // Per class of a mixture: the bed change (m3, with the morphological factor) the step's rescaling
  // of the concentrations to the new depths gave the bed, in double.
  Array1<double> rescalebed;
  // Per class of a mixture: the rounding of the class rows that the step's class changes took
  // (m3, with the morphological factor), BEDCHANGE_CLASSES.
  Array1<double> rowround;
  // Per class of a mixture: the size of the terms of its rows in the last solve (m3 over the step,
  // with the morphological factor), the scale of their rounding.
  Array1<double> rowscale;
  // Per cell and class of a mixture: what the float class change dzbk of the step misses of its
  // double value, m (the balance and the double bed take both).
  Array2<double> dzbkr;
  Array1<float> d50, d90;            // per cell: median and 90th-percentile grain size, m
  Array2<float> Ctk, Ctk1, Ctk2;     // (cell, class)
  Array2<float> btk, btk1, btk2;     // (cell, class)
  Array1<Array2<float>> pbk;         // per layer: (cell, class); layer 1 is the mixing layer
  Array2<float> pbk1;                // (cell, class): mixing-layer fractions of the previous level
  Array2<float> db, db1;             // (cell, layer)

  // ---- Fields read by the solver-failure dump and the Tecplot writers ----
  Array1<float> alphat, dzb;         // per cell: total-load adaptation coefficient, bed change (m)
  Array1<float> Ct;                  // per cell: total sediment concentration
  Array1<float> wsfall;              // per class: settling velocity, m/s
  Array2<float> Sb, varsigma, CtstarP, Ctkstar, dzbk, rsk;  // (cell, class)

  // ---- Fields read by the solution writer ----
  Array1<float> Ctstar;         // per cell: total transport capacity, kg/m3
  Array1<float> qtx, qty;       // per cell: total-load transport, kg/m/s
  Array1<float> rs;             // per cell: suspended fraction of the total load
  Array1<float> rsct;           // per cell: residual of the concentration equations
  Array2<float> Qws;            // (cell, class): wave-induced transport
  Array1<float> diam;           // per class: characteristic diameter, m
  Array1<float> diamlim, logdiamlim;  // nsed + 1 class limits, m, and their natural logarithms

  // ---- Further step state (cells x classes unless noted) ----
  Array2<float> pbkstar;        // composition of the material crossing the mixing-layer bottom
  Array2<float> crefk, epsk;    // reference concentration, vertical mixing coefficient (m2/s)
  Array2<float> dCtkx, dCtky;   // concentration gradients, kg/m4
  Array2<float> qbk;            // bed-load transport, kg/m/s
  Array2<float> bsk;            // suspended-load correction factor
  // Suspended-load correction table of the concentration profile in force (BS_INIT): value
  // (z0/h node, profile-parameter node); the first node, spacing and count of each axis, and
  // the node values.
  Array2<float> bstable;
  float bsfirst1 = 0.0f, bsstep1 = 0.0f, bsfirst2 = 0.0f, bsstep2 = 0.0f;
  int bsn1 = 0, bsn2 = 0;
  Array1<float> bsaxis1, bsaxis2;
  Array2<float> QwsP;           // potential wave-induced transport
  Array1<float> rescell;        // per cell: residual of the last solved cell equation
  Array1<float> vLtot, vLbed, vLsus;  // per cell: adaptation lengths, m
  Array1<float> hardzb;         // per cell: hard-bottom elevation, m; -999 none
  Array1<SEDBAL_TYPE> sedbalcur, sedbalcum, sedbalnet;  // entries 0..nsed
  Array1<SEDBAL_FLOW> sedbalflow;  // (nsed) the explicit step's class volumes of its last step
  Array1<int> idhardbottom;     // (nhardbottom) cells with a hard bottom, in list order
  Array1<float> hardzbcell;     // (nhardbottom) hard-bottom elevation of each listed cell, m
  // Balance reference: the state the first step starts from (after an initial condition or a
  // hot start), per cell bed elevation and per class (0 all) stored volume, m3.
  bool sedbalref = false;
  // Time scheme of the last balanced step (1 two levels, 2 three; 0 not known): where the scheme
  // changes, the reference takes the change of what the water column counts as held.
  int sedbalscheme = 0;
  Array1<double> zbbal0;
  Array1<double> sedstore0;

  // ---- Implicit step ----
  Array2<float> visksed;        // (face, cell) face diffusivity of the class equations, m2/s
  int itersed = 0;              // outer iteration; maxitersed + 1 after a loop that used them all
  float rsctmax = 0.0f;         // largest normalised solver residual of the classes this iteration
  float rspbk = 0.0f;           // bed-composition residual of this iteration
  float rsctold = 0.0f, rspbkold = 0.0f;  // residuals at the last convergence test
  Array1<float> ctkround;       // per class: concentration residual counted as round-off in a step
  // The solver controls of a mixture's closing solves (relaxation 1 and more sweeps for the class
  // equation), copied from the flow's each step.
  Array1<float> closerelax;
  Array1<int> closemaxit;
  Array1<float> wdelta;         // per cell: the correction of a closing solve's refinement
  // One class at a time through the Array1 operators: concentration and its gradients.
  Array1<float> wphi, wdphix, wdphiy;
  Array1<float> wsort;          // per-thread work vectors of the mixture bed change
  std::vector<double> wlayer;   // per-thread class volumes of the mixing-layer update

  // ---- Exhausted columns and large bed changes (reported once, counted for the end) ----
  // (cell, class): 1 the column ran out of the class in this step (its erosion stops there), 2
  // once warned.
  Array2<int> exhausted;
  // (cell, class): what a class lacked after the whole column and the water gave it (m), this
  // step only.
  Array2<double> exhshort;
  Array1<double> exhvol;        // per class: volume the exhausted columns could not give, m3
  long nexhausted = 0;          // cells and classes warned of an exhausted column
  long nlargebed = 0;           // "Large bed change" warnings printed
  Array1<double> largebedlast;  // per cell: time of its last "Large bed change" warning, hrs
};
extern SED_DEF g_sed;

// Option words, indexed by their codes (entry 0 unused where the codes start at 1).
extern const std::array<const char*, 7> capacnames;       // icapac 1..6
extern const std::array<const char*, 6> sedmodelnames;    // formulation words 1..5
extern const std::array<const char*, 5> concprofnames;    // concprofile 1..4
extern const std::array<const char*, 6> hidexpnames;      // ihidexp 0..5
extern const std::array<const char*, 4> bedslopenames;    // ibedslope 0..3
extern const std::array<const char*, 6> adaptbednames;    // iadaptbed 1..5
extern const std::array<const char*, 9> adaptsusnames;    // iadaptsus 1..8
extern const std::array<const char*, 7> adapttotnames;    // iadapttot 1..6
extern const std::array<const char*, 4> thickinputnames;  // ithickinput 0..3
extern const std::array<const char*, 7> compinputnames;   // icompinput 0..6

void SED_DEFAULT();
void SED_CARDS(const std::string& card, bool& found);
// Block readers: called right after the begin card; read the block's lines from the card file.
void SEDCLASS_BLOCK();
void BEDLAY_BLOCK();
// Make `sedclass` hold nsed and `bedlay` nlay records (nlay 0 taken as 1), keeping the first
// records and giving new ones their defaults.
void SEDCLASS_RESIZE();
void BEDLAY_RESIZE();
void SED_INIT();
// Stops the run when SEDIMENT_DENSITY is not above the water density: the submerged weight of the
// grains, which every transport formula divides by, would be zero or negative.
void SED_CHECK_DENSITY();
void SED_PRINT();
// The lines of the start-up summary block (each copy).
std::vector<std::string> sed_print_lines();
// The implicit sediment step: capacity, adaptation and the class concentration equations
// iterated with the bed change, then the bed update, totals and status.
void SED_IMP();
// New depths from the level and bed; concentrations scaled to keep each column's mass.
void SED_CONCDEPTHCHANGE();
// The "Large bed change" warning for cell i (screen and diagnostic file: time, cell, place, the
// step's bed change and the limit it passed), at most once an hour a cell, counted for the
// end-of-run block; both sediment steps report an oversized bed change through it.
void SED_LARGE_BED_CHANGE(int i);
// The sediment lines of the end-of-run block: exhausted columns and large bed changes (none when
// nothing happened).
std::vector<std::string> SED_END_LINES();
// What the once-only warnings remember (exhausted-column flags, each cell's last large-change
// time, the end-of-run counts), as the hot start stores it; the restore refuses a list that does
// not fit this run's cells and classes.
std::vector<double> SED_REPORT_STATE();
bool SED_REPORT_RESTORE(const std::vector<double>& v);
// The bed from the step's start and its change: zbd = zbd1 + dzb in double, its float copy in zb.
void SED_BED_APPLY();
// The same for a mixture from its class changes in double: zbd = zbd1 + the sum of sed::class_change.
void SED_BED_APPLY_CLASSES();
// What follows the bed after a bed change: the bed gradients and the face beds from zb.
void SED_BED_REFRESH();

// ---- Per-step kernels (the implicit step and the explicit transport call them) ----
// Capacity drivers: CtstarP and rsk of every active cell and class.
void SEDCAPAC_VANRIJN();
void SEDCAPAC_SOULSBY();
void SEDCAPAC_WATANABE();
void SEDCAPAC_LUNDVANT();
void WUCAPAC();
void SEDCAPAC_DUN2MAR();
// Adaptation coefficient alphat (and the bed and suspended lengths of the mixed methods).
void ADAPTCOEF();
void ADAPTLENBED();
void ADAPTLENSUS(const Array1<float>& wm);
// Class equation ks into g_flow.acoef/su/sp with the convection coefficient function fn.
void COEFFSOURCESINK_C(float (*fn)(float, float), int ks);
// The face coefficients of class ks into g_flow.acoef, one value per face for the rows of both its
// cells (none across a wet-dry face): fn of the face's diffusion (SED_FACE_DIFFUSION) and flux.
void SED_FACE_COEFS(float (*fn)(float, float), int ks);
// The diffusion of face k of cell i for class ks (m3/s): bed-load dispersion from the face's
// friction velocity and mixing from its diffusivity, weighted by the suspended share at the face;
// the same value from either cell.
float SED_FACE_DIFFUSION(int i, int k, int ks);
// Open-boundary rows of class ks, then the structure terms.
void BOUND_C(int ks);
// Bed change of one grain size; of a mixture with the mixing-layer composition; the hard-bottom
// cut of the capacity.
void BEDCHANGE();
void BEDCHANGESORT();
// The same over `span` seconds (the step's interval) instead of the time step.
void BEDCHANGESORT(float span);
// After the iterations of a mixture: each class's bed change is what its last solve exchanged
// with the bed (BEDCHANGE_CLASSES, the total their sum), and the mixing layer's composition is
// the one that change leaves (MIXING_LAYER_TAKES).
void BEDCHANGE_CLASSES();
void MIXING_LAYER_TAKES();
// MIXING_LAYER_TAKES for a step whose water takes its exchange with the bed from the class changes
// afterwards: a class the column cannot give has its change cut to what the column held; then the
// layers beneath are split or merged.
void MIXING_LAYER_TAKES_CHANGE();
// The class volumes an avalanche moved (m, by cell and class) into the mixing layer and the
// layers beneath, as MIXING_LAYER_TAKES takes a step's class changes.
void AVALANCHE_LAYERS(const Array2<double>& dzk);
void CHECK_HARDBOTTOM();
// Stops the run when a cell's state left its range after `routine` (a fraction of any bed layer
// outside [0, 1] or a cell's fractions not adding up to 1, a negative or non-finite thickness,
// depth or concentration), naming the routine, the cell's id, the class and the time.
void SED_CHECK_STATE(const char* routine);
// Wave-induced transport Qws of every class and its divergence added to Sb.
void SED_WAVE();
// Worb of every active cell from the constant wave height and period (no caller yet).
void UPDATE_CONST_WAVE();
// Relaxes faces steeper than the repose angle; updates zb, dzb and dzbk of the step.
void AVALANCHE();
// Hands part of the erosion of wet cells to the higher dry cells beside them (no caller yet).
void SED_DRY();
// Per-cell totals (Ct, Ctstar, rs, qtx, qty) and the step's extremes into g_diag.msg.
void SED_TOTAL();
// The totals of the start state, with its capacity, for the outputs at the start time (the steps
// set them from then on).
void SED_START_TOTALS();
void SED_STEP_STAT();
// One cell's sediment, flow and wave values to the console and the diagnostic file.
void PRINT_SEDVAR(int i, int ks);
// The capacity driver of the transport formula in force.
void SED_CAPACITY();
// The iteration header and line of the step's report.
std::string sed_iter_header();
std::string sed_iter_line();
// Work arrays of the step (face diffusivity, class columns), sized once.
void SED_STEP_ALLOC();

// ---- Parts of the step built by other modules (stand-ins until they land) ----
void HIDEXP_EVAL();           // hiding and exposure by ihidexp
void BEDSLOPECOR_DEY();
void BEDSLOPECOR_BAILARD();
void SEDBND_EVAL();
void BTKLOGEXP();
void BTKLOGROUSE();
void BEDSLOPE();
// The balance of the finished step; a step that keeps its own budget passes its hook, and its
// storage, bed change and boundary transfer replace the implicit step's time levels and fluxes.
void SED_BALANCE(const SEDBAL_HOOK* own = nullptr);
// Keeps the bed and stored sediment that the balance's net row measures against (once per run).
void SED_BALANCE_START();
// The implicit step's efflux through the open boundaries (sedbaleff), after its last solve.
void SED_BALANCE_EFFLUX();
// Sediment of class ks that active cell i held at the earlier time levels, kg/m2, as the time term
// of its class equation counts it: its depth x concentration / correction factor of the previous
// level (with three levels, ctime2 of it less ctime3 of the level before) when the cell was wet
// then; nothing when it was dry, since a dry cell holds no suspended sediment. For a cell dry now,
// what goes to its bed: the previous level's (with three levels, ctime1 of it less ctime3 of the
// level before, what the time terms of its wet steps left).
double SED_HELD(int i, int ks);
void BNDZB();
// Grain diameter (m) of percentile per (1..99) of the mixing-layer fractions, per active cell.
void SEDPERCENTILE(int per, Array1<float>& out);
// The same for any bed layer (1 the mixing layer).
void SEDPERCENTILE_BEDLAYER(int per, int layer, Array1<float>& out);

// ---- Bed composition (active cells; diameters in one unit per call) ----
// Class fractions `frac` (cell, class) of a lognormal distribution per cell: median and
// geometric standard deviation, or the spread from D16/D84 or D35/D90. A cell whose spread is
// not positive gets all its material in the class holding its median.
void BED_D50SIGMA(int nsed, const Array1<float>& diam, const Array1<float>& diamlim,
                  const Array1<float>& d50, float sigma, Array2<float>& frac);
void BED_D16D50D84(int nsed, const Array1<float>& diam, const Array1<float>& diamlim,
                   const Array1<float>& d16, const Array1<float>& d50, const Array1<float>& d84,
                   Array2<float>& frac);
void BED_D35D50D90(int nsed, const Array1<float>& diam, const Array1<float>& diamlim,
                   const Array1<float>& d35, const Array1<float>& d50, const Array1<float>& d90,
                   Array2<float>& frac);
// Class limits spaced evenly in log-diameter over the spread of a median field; nsed >= 2.
void D50SIGMA2DIAMLIM(int nsed, const Array1<float>& d50, float sigma, Array1<float>& diamlim);
// Fractions of layer j from its percentile datasets (mm); warns about cells whose fractions sum
// below 0.8 and lists them in fraction_warning.txt.
void BED_PERDIAM(int j);
// Fractions of layer j from one model-data dataset per class ("<path>_NN (j)" or "<path>_NN").
void READ_PBK(int j, const std::string& file, const std::string& path);
[[noreturn]] void DPER_READ_ERROR_MSG(const std::string& file, const std::string& path);

// ---- Bed layers ----
// Mixing-layer thickness db(:, 1) of every active cell.
void MIXING_LAYER();
// Layer 2 takes the movement of the mixing-layer bottom; layers are split or merged to keep it
// between dbmin and dbmax.
void BEDGRAD();
// Waves act on the flow in this run (coupled, wave datasets or constant waves).
bool sed_waves_in_run();

// ---- Parts of the start-up built by other modules (stand-ins until they land) ----
void HARDBOTTOM_READ();
void SEDBND_INIT();
void BS_INIT();

}  // namespace tqr
