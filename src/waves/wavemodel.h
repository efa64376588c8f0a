// The spectral wave model's record group WAVEMODEL_DEF (g_wm) and the routines of its run control:
// simulation file, options, depth grid and structures, output files at start-up, and the driver.
//
// Everything lives in g_wm for the whole program: the grid sizes, the options, the file names,
// the open input and output files with their read positions, and every grid, list and spectral
// array. The arrays are sized once by the start-up and never freed; in a coupled run later calls
// of TQR_WAVE_INLINE find them, and the open files, as the earlier calls left them.
#pragma once

#include <fstream>
#include <string>
#include <vector>

#include "io/ascii_textfile.h"
#include "utilities/array.h"

namespace tqr {

// File names of a wave run. The 20 with a keyword in the simulation file are joined to its
// folder; setup, sea, swell and total stay bare names in the working folder.
struct WAVE_FILES {
  std::string opts = "options.std";
  std::string dep = "dep.in";
  std::string curr = "current.in";
  std::string spec = "spec.in";
  std::string wave = "wavfld";
  std::string selht = "selhts.out";
  std::string obse = "spec.out";
  std::string nest = "nest.out";
  std::string brk = "break";  // keyword BREAK
  std::string rads = "radstress";
  std::string struc = "struct.dat";
  std::string sur = "eta.in";  // keywords SUR and ETA
  std::string mud = "mud.dat";
  std::string fric = "friction.dat";
  std::string fref = "forward.dat";
  std::string bref = "backward.dat";
  std::string spec2 = "wave.spc";
  std::string wind = "wind.dat";
  std::string voqa = "tqr-wave_sol.h5";
  std::string setup = "setup.wav";
  std::string sea = "sea.wav";
  std::string swell = "swell.wav";
  std::string shipw = "shipwakeinfo.txt";
  std::string total = "total.wav";
};

// An output text file of the wave model with the name it was opened under.
struct WaveOutFile {
  std::ofstream out;
  std::string name;
  bool is_open() const { return out.is_open(); }
};

struct WAVEMODEL_DEF {
  // Constants (set by the start-up)
  float wmg = 9.806f, wmpi = 0.0f, wmhpi = 0.0f, wm2pi = 0.0f, wmrad = 0.0f;

  // Simulation file: names and grid placement
  std::string simfile;  // the path the simulation file was opened under
  WAVE_FILES files;
  float wmx0 = 0.0f, wmy0 = 0.0f, wmazimuth = 0.0f, wmcosaz = 1.0f, wmsinaz = 0.0f;

  // Options
  int iprp = 1, icur = 0, ibk = 0, irs = 0, kout = 0, inest = 0, ibnd = 0, iwet = 0, ibf = 0;
  int iark = 0, iarkr = 0;
  float akap = 1.0f, bf = 0.0f, ark = 0.5f, arkr = 0.3f;
  int iwvbk = 0, nonln = 0, igrav = 0, irunup = 0, imud = 0, iwnd = 0, isolv = 0, ivoqa = 0;
  int iproc = 1, iview = 0, iroll = 0;
  float gammabj78 = -1.0f;
  bool obslimit = false;
  Array2<int> obscell;       // (2, |kout|): column i and row j of each observation cell
  Array1<int> nesti, nestj;  // (inest): nest output cells
  bool obscell_read = false, nest_read = false;  // a list was given by the options file
  int optsform = 0;  // 2 card format Version 2, 1 tagged Version 1, 0 headerless
  // The coupled flow model uses the breaking dissipation (its output or its roller): computed in
  // the form of ibk 2 although the options file asks for no dissipation output.
  bool wmdissneed = false;

  // Steering-run name and cycle files
  int isteer = 0, iidate = 0, iwindcyc = 0, inestcyc = 0;
  bool nestdat = false;
  int ispec2 = 0, nspec1 = 1, nspec2 = 1, nstopen = 0, iwindf = 0, ishipf = 0;
  float nestazim = 0.0f;
  TextInFile spec2in;         // second wave file (reverse-direction spectra of the second pass)
  WaveOutFile wavspc, nstdat; // spectra of the nest output cells: second pass, and steering copy
  // Ship file, kept open for the track lines; per ship: length, beam, draught, length divisor.
  TextInFile shipin;
  int nship = 0;
  Array1<float> shippar1, shippar2, shippar3, shippar4;
  // Per observation cell: zeroth moment and mean period of the first pass's spectrum.
  Array1<float> wmobsm0, wmobstm;

  // Grid sizes and fixed dimensions
  int wmni = 0, wmnj = 0;   // counts of the pass (exchanged for the odd origin corners)
  int ni0 = 0, nj0 = 0;     // counts of the depth file
  int wmnic = 0, wmnjc = 0; // computed counts handed to the propagation and the output
  int wmdimi2 = 0, wmdimj2 = 0, wmdimi1 = 0, wmdimj1 = 0;
  long wmdimc2 = 0, wmdimc1 = 0;
  int wmnf = 0, wmnd = 0, wmdimf = 0, wmdimd = 0, wmdimd2 = 0;
  long wmdimjd = 0;
  int wmdimout = 0, wmnstr = 0;
  long wmdimru = 0;

  // Scalars of the depth grid and the record
  float wmdx0 = 0.0f, wmdy0 = 0.0f;
  float wmdepmax = 0.0f, wmdepmin = 10000.0f, wmdep1max = 0.0f, wmdep1min = 10000.0f;
  float wmhcalm = 0.05f, wmhbmax = 0.0f, wmxlen = 0.0f, wmylen = 0.0f;
  int wmnland = 0, wmnrunup = 0, wmnbrkw = 0, wmnmound = 0, wmnfref = 0, wmnbref = 0, wmblock = 0;
  bool etaread = false;  // a water-level field was read at start-up
  float wlevapplied = 0.0f;  // record water level last added to the breakwater depths

  // Driver state
  int itms = 0, ipass = 0, iprpw = 1, jstart = 1, ifast = 0, wmruimin = 10000;
  int ifref = 0, ibref = 0, nspecw = 1, imod = 0, isweep = 0;
  bool started = false;  // the start-up has run in this program
  bool input_ended = false;  // the start-up met the end of a spectrum input: nothing to compute

  // Record values (boundary spectrum)
  int wmnfw = 0, wmndw = 0, wmidate1 = 0, wmidate2 = 0;
  double wmdate = 0.0;
  float wmwspd = 0.0f, wmwdir = 0.0f, wmfp = 0.0f, wmwlev = 0.0f, wmhin = 0.0f;
  Array1<float> wmfreq0, wmfreq, wmdf, wmdf0, wmspec1d, wmwsprd, wmtheta, wmsinth, wmcosth;
  Array2<float> wmspec;   // (wmdimf, wmdimd): incident spectrum of the pass
  Array3<float> wmspcol;  // (wmdimj2, wmdimf, wmdimd): column spectrum of the propagation

  // Grid arrays (square: full size wmdimi2 x wmdimj2, result size wmdimi1 x wmdimj1)
  Array2<float> wmbathy, wmbrefc, wmfrefc, wmswell1s, wmsea1s;
  Array1<float> wmdx, wmdy;
  Array2<float> wmdep, wmeta, wmu, wmv, wmsxx, wmsxy, wmsyy, wmfx, wmfy;
  // Radiation-stress gradients d(Sxx)/dx, d(Sxy)/dx, d(Sxy)/dy, d(Syy)/dy of the forcing.
  Array2<float> wmdsxxdx, wmdsxydx, wmdsxydy, wmdsyydy, wmdtot, wmkcell;  // wmkcell: wavenumber of each cell
  // Wave energy flux along i and j (m^3/s per unit density and gravity), for the dissipation.
  Array2<float> wmfluxx, wmfluxy;
  Array1<float> wmxedge, wmyedge;
  Array2<float> wmhgtswell, wmhgtsea, wmperswell, wmpersea, wmdirswell, wmdirsea;
  Array1<float> wmcolw1, wmroww1, wmroww2, wmroww3, wmroww4, wmdxw, wmdyw;
  Array2<float> wmetaw;
  Array1<float> wmroww6;
  Array2<int> wmcode;
  Array2<float> wmdnode;
  Array1<float> wmdcolmin, wmdcol;
  Array2<int> wmfrefij;
  Array1<float> wmfrefk, wmfrefa;
  Array2<int> wmbrefij;
  Array1<float> wmbrefk, wmbrefa;
  Array1<float> wmbrw1, wmbrw2, wmbrw3, wmbrw4, wmbrw5, wmbrw6;
  // Results of a record: sweep height wmhs, period, direction (degrees), final height wmhgt;
  // reflected height/period/direction, first-pass height/period/direction; wave set-up (m);
  // breaking index (1 where the waves break).
  Array2<float> wmhs, wmper, wmdir, wmhgtref, wmperref, wmdirref, wmhgt, wmdiss;
  Array2<float> wmhgtp1, wmperp1, wmdirp1;
  Array2<float> wmsetup;
  Array2<int> wmbrkidx;
  // Kept spectra of the observation and nest cells (cell, frequency, direction slot).
  Array3<float> wmspecout;
  Array1<int> wmcolf1, wmcolf2;
  Array2<float> wmunode, wmvnode, wmuw, wmvw, wmwndx, wmwndy, wmfric, wmmud, wmdisf;

  // Structure lists
  Array1<int> wmlandi, wmlandj;
  Array1<float> wmlandd;
  Array1<int> wmbrkwi, wmbrkwj, wmbrkwk;
  Array1<float> wmbrkwv, wmbrkwd0;
  Array1<int> wmmndi, wmmndj, wmmndk;
  Array1<float> wmmndz, wmstrw1, wmstrw2;
  Array1<int> wmrui, wmruj;
  Array1<float> wmruz;
  Array2<char> isrunup;  // 1 at the run-up cells of the depth grid

  // ---- Record preparation: spectrum bins, orientation, fields, energy rules
  float wmdth = 0.0f;                 // direction bin width (radians)
  float wmthpk = 0.0f, wmthpk2 = 0.0f;  // peak direction of the record (radians)
  float wmfpw = 0.0f, wmhfac = 4.0f, wmtp = 0.0f, wml0 = 0.0f;
  float wsmag = 0.0f;                 // header wind speed of the record, for the printout
  float wmhstart = 0.0f;              // incident height after the origin-corner choice
  float wmhbmax0 = 0.0f;              // height target when the call reached the record loop
  float wmfricmax = 0.0f;             // largest friction coefficient of the record
  int wmifp = 1;
  bool calm = false;                  // the pass is a calm record (not propagated)
  double curindex = 0.0;              // index of the current field in use
  int curhc = 0, curhr = 0;           // column and row counts of the current file
  TextInFile surin;                   // water-level file, open from the start-up
  TextInFile curin;                   // current file
  TextInFile windin;                  // wind file, open from the start-up while in use
  // Nest points of a nested record: x, y, height, energy factor, direction shift (bins); they
  // grow with the points read, two more for the boundary end points.
  Array1<float> wmnestx, wmnesty, wmnesth, wmnestef, wmnestsh;
  double windindex = 0.0;             // index of the wind record in use

  // Open files ("units"), kept open and positioned for the whole program
  TextInFile optsin;   // options file
  TextInFile depin;    // depth file (closed after the grid is read)
  TextInFile specin;   // boundary spectrum file
  TextInFile strucin;  // structure file (closed after the run-up cells are read)
  WaveOutFile obse, selht, nest, wave, brk, total, swell, sea, rads, setup;
  WaveOutFile wavepts;         // "wave.pts", opened by the first record that writes it

  // ---- Column kernel (dispersion, column system, column solution) ----
  // Record values the sweep hands to the column kernel (the record preparation sets wmtp, wml0,
  // wmdth and wmfpw above).
  float wmwmin = 0.0f;  // lower bound of a spatial wind field's local speed (m/s)
  int wmwfield = 0;     // > 0 while a spatial wind field (wmwndx, wmwndy) is in force
  float wmstep = 0.0f;  // propagation distance of the current column step (m)
  int wmbackward = 0;   // 1 during the backward-reflection sweep
  // Per row of the most recent column (set by the per-cell parameters of the sweep).
  Array1<float> wmhsrow, wmdirrow, wmhref, wmdirpkrow;
  // Column system of one run and frequency: action, five slots per variable, right-hand side,
  // iterate; intrinsic frequencies at the column and the upwave column; wavenumbers.
  Array2<float> wmact;             // (wmdimj1, wmdimd)
  Array2<float> wmcoef;            // (5, wmdimjd)
  Array2<int> wmnbr;               // (5, wmdimjd)
  Array1<float> wmrhs, wmsol;      // (wmdimjd)
  Array2<float> wmsigma, wmsigprev;  // (wmdimj1, wmdimd)
  Array3<float> wmwavenum;         // (wmdimj1, wmdimf, wmdimd)
  // Corner speeds of a run: (corner row of the run, corner column 1 = i / 2 = i + 1, bin).
  Array3<float> wmcnode, wmcgnode;
  // Mean wave of each row of a run (index p = r - r1 + 1).
  Array1<float> wmrowsig, wmrowc, wmrowlen, wmrowdep, wmrowslope;
  // Work arrays of the column solution: saved action and row sums of a run, copy for smoothing.
  Array2<float> wmactsave, wmactcopy;
  Array1<float> wmrowsum;
  Array1<float> wmerow;  // total energy of each row of the column just solved
  Array1<float> wmbinwork;  // (wmdimd): one row's direction distribution while it is shifted

  // ---- Forward sweep (sized once per grid; nothing is allocated per column)
  Array3<float> wmspcolprev;  // previous column's spectrum, or one column's increment
  Array1<float> wmerowprev;   // previous column's row energies, or their increment
  Array1<float> wmfpkrow;     // peak frequency of each row of the last column (Hz)
  Array2<float> wmspec1dr;    // (row, frequency): frequency spectrum of each row
  float wmtmin = 0.0f;        // shortest period of the record's bins (s)
  int wmonecol = 0;           // 1 once the sweep advances one column per solve
  int wmrmax = 1;             // row of the largest height of the last processed column
  // Backward reflection: codes at the start of the sweep, and the spectrum that arrived at each
  // reflection cell (cell, frequency, direction).
  Array2<int> wmcodestart;
  Array3<float> wmspecbref;
  // Work of the ADI solver, sized once: iterate and its copy over rows 0..wmdimj2 and bins
  // 0..wmdimd + 1, the five coefficients and right-hand side, the two margin targets, line work.
  Array2<float> adix, adixold, adiap, adias, adian, adiaw, adiae, adib;
  Array2<int> aditr, aditb, adinb2, adinb3;
  Array1<float> adip, adiq;

  // ---- Corrections, set-up and run-up of the sweep
  int wmfloatbw = 0;  // 1 once a floating breakwater has been applied in the pass
  // Per row: run-up reference heights (peakedness height, short and long memory), run-up
  // coefficient (1 while not set) and two smoothing buffers of the set-up step.
  Array1<float> wmhqp, wmrur1, wmrur2, wmrunupcoef, wmsetb, wmsetc;
  // Entries of the transmission, mound and run-up lists by oriented column, in list order:
  // column c holds entry[start[c] .. start[c + 1] - 1] at rows row[...] (rebuilt per sweep).
  struct ColumnList {
    std::vector<int> start, entry, row;
  };
  ColumnList wmtrncol, wmmndcol, wmrucol;

  // ---- Output work fields (indexed like the grid arrays, sized once)
  Array2<float> wmmaxwl;  // maximum water level of the record (oriented cells)
  Array2<float> wmdepin;  // depths re-read from the depth file (input cells)
};
extern WAVEMODEL_DEF g_wm;

// Resets the record group: options and names to their defaults, arrays released, files closed.
void WAVEMODEL_DEFAULT();

// ---- Simulation file
// Reads the simulation file `path` into g_wm.files and the grid placement.
void RDLFILES_INLINE(const std::string& path);
// Steering-run tests on the simulation file name.
bool steering_run_name(const std::string& path);
bool first_cycle_name(const std::string& path);
bool second_cycle_name(const std::string& path);
// The cycle number written before "swsteer" (0 when it is not a number).
int steering_cycle_number(const std::string& path);

// ---- Options
void wave_option_defaults();
// Reads the open options file g_wm.optsin in its form; the headerless form's cell lists wait for
// wave_option_cell_lists.
void wave_read_options();
// Version 2 card reader; `card` is the card name just read. False when the card is unknown.
bool TQRWAVE_CARDS(const std::string& card);
// "std.dat" in the working folder and the option resets.
void wave_std_dat_and_resets();
// Headerless form: the observation and nest cell lists that follow the first record.
void wave_option_cell_lists();
// Observation and nest output cells must lie on the grid of the depth file.
void wave_check_output_cells();
// Lines of the options report (printed at the head of every record).
std::vector<std::string> wave_options_report();

// ---- Depth grid, structures
void wave_read_depth_header();
void ALLOCATE_INITIALIZE_VARS(int dimi2, int dimj2, int dimi1, int dimj1);
void wave_read_depth_grid();
void wave_probe_structure_file();
void wave_read_structures();
// Record steps in the record's orientation: run-up minimum column, breakwaters, mounds,
// alongshore flags; then the corner depths.
void wave_record_structures();
void wave_corner_depths();

// ---- Orientation of a record: origin corner imod, input counts ni0 x nj0
// Input cell (I, J) of local cell (i, j).
void wave_input_cell(int imod, int i, int j, int& I, int& J);
// Local cell (i, j) of input cell (I, J).
void wave_local_cell(int imod, int I, int J, int& i, int& j);
// Local components (u along i, v along j) of an input vector (U, V).
void wave_local_vector(int imod, float U, float V, float& u, float& v);
// Cell widths of local column i and local row j.
float wave_local_dx(int imod, int i);
float wave_local_dy(int imod, int j);
// Reads row `row` of `nrows` of a grid file, `n` values as one free-format record; a short or bad
// row stops the run naming the file ("the wave <what> file") and the line.
void wave_read_grid_row(TextInFile& f, int n, float* out, const std::string& what, int row,
                        int nrows);

// ---- Record preparation
// Validated header of the boundary spectrum file (counts and frequencies).
void wave_read_spectrum_header();
// Water level and depth of the record (first or only pass).
void wave_record_water_level();
// Start-up water level from the water-level file.
void wave_startup_water_level();
// Record header, date index and energy matrix; false at the end of the input.
bool wave_read_spectrum_record();
// Direction bins, first energy rules, peak direction and the height target.
bool wave_spectrum_bins();  // false at the end of the input
// Record printout, calm test, origin corner, depth of the pass; false for a calm record.
bool wave_orient_record();
// Friction, mud and current fields of the pass.
void wave_record_fields();
void wave_corner_currents();
// Frequency bins and energy rules; the slope rule and last per-row values follow.
void wave_energy_rules();
void wave_slope_rule();
void wave_finish_record();
// Wind file: found at start-up, dropped when the options turn wind input off, read per record.
void wave_find_wind_file();
void wave_drop_wind_file();
void wave_record_wind();
// Coefficient field files at start-up, and the record's blocked cells, codes, first sweep
// column (returned) and reflection cells.
void wave_startup_field_files();
int wave_record_cells();
// Date index lines.
std::string wave_date_index(int idate1, int idate2);

// ---- Output files at start-up
void wave_open_observation_files();
void wave_open_nest_file();
void wave_open_grid_files();
void wave_write_spectrum_headers();
// Frequencies of the boundary spectrum file, five per line in E15.7.
void wave_frequency_lines(WaveOutFile& f);

// ---- Steering cycles, second and nested inputs, hot-start skip (start-up steps, in run order)
// "wind1.dat": wind records used by earlier cycles (after the wind file is found).
void wave_wind_counter();
// Second wave file (SPEC2) of a full-plane run and "wave1.dat".
void wave_second_input();
// "nest.dat" in place of the boundary spectrum file, and "nest1.dat" (ibnd not 0).
void wave_nested_input();
// Skip of the spectra a hot-started coupled run has already used; sets itms.
void wave_hot_start_skip();
// "wav.spc" and "nst.dat" with their headers (nest output cells).
void wave_nest_spectrum_files();
// Pass 2 with the second wave file open: its next record (header and matrix); false at its end.
bool wave_read_second_spectrum();
// Ship file: ship count and parameters (end of the start-up).
void wave_ship_file();
// First pass of a full-plane record: ship wakes added to the first-pass fields and the forcing.
void wave_ship_wakes();
// Full-plane records with set-up output: "setup.dat" written by pass 1, merged into pass 2.
void wave_pass_exchange();
// First pass of a full-plane record: spectra of the observation cells and their moments.
void wave_first_pass_observation();

// One line (trailing blanks removed) to an output file; a failed write stops naming the file.
void wave_write_line(WaveOutFile& f, const std::string& line);
void wave_flush(WaveOutFile& f);

// ADI line relaxation of the column system of run r1..r2 at column i (status 0 solved, 2 limit).
void ADI_INLINE(int i, int r1, int r2, int n, int& status);

// ---- Driver
// Thread count of a record: the rule applied to the requested count.
int wave_thread_rule(int iproc, int isolv, int wmni, int maxthreads);
// The start-up of a wave run (simulation file to the spectrum header).
void wave_startup();
// The record loop: returns at the end of the input (or after one record in a coupled call).
void wave_record_loop();

// ---- Computation stages of a pass and the output (filled in by the propagation and output
// modules; the stand-ins count their calls).
void INITL_INLINE();
void SETIN_INLINE(int& icol);
void DFDS_INLINE();
void RSTRESS_INLINE();
// Per processed column of the sweep: radiation stresses (irs >= 1), energy flux from the spectrum
// (ibk 2) or from the cell's height, period and row direction (ibk 3).
void SXYCALC_INLINE(int i);
void DISSIP1_INLINE(int i);
void DISSIP_INLINE(int i);
// Output steps of a record: laterally uniform result fields, and the dissipation rows of the
// breaking file.
void wave_lateral_uniform();
void wave_dissipation_record();
// Stops the run when `name` is one of the run's input files.
void wave_check_not_input(const std::string& name);
// Per-row corrections of a freshly solved column c (s: columns the solve advanced), the
// transmission structures of column k, and the mound breakwaters ahead of column k.
void wave_column_corrections(int c, int s);
// Places the transmission, mound and run-up lists in the record's oriented columns.
void wave_sweep_lists();
void wave_transmission(int k);
void wave_mounds(int k);
// Backward reflection: set-up at the start of the forward sweep, the capture of the spectrum
// arriving at the reflection cells of processed column k, and the backward sweep itself.
void wave_prepare_reflection();
void wave_capture_reflection(int k);
void wave_backward_sweep(int& icol);
// Wave set-up and run-up of processed column k (after its radiation stresses).
void wave_setup_column(int k);
// Output steps of a record: maximum water level and set-up finishing (with the set-up file's date
// line), the breaking-index, radiation-stress and set-up records, and the total, swell and sea
// files.
void wave_max_water_level();
// Cell output: oriented cell (i, j) of simulation cell (I, J); the spectra kept for the
// observation and nest cells lying in processed column k; the re-binning of kept spectrum m onto
// the boundary-file frequencies (nd values per row); the gap fill of empty rows below a row with
// energy with its moments; the observation spectra and selected-heights lines of a final record.
struct WaveGapFill {
  float m0 = 0.0f, m1 = 1e-7f, m1_first = 0.0f;
};
void wave_oriented_cell(int I, int J, int& i, int& j);
// The 13-column date field of the cell lines; the rows of a re-binned spectrum (`nd` values per
// row, 17 to a line, each a blank and F8.3, times `scale`).
std::string wave_cell_date();
void wave_spectrum_rows(WaveOutFile& out, const float* e, int nrows, int nd, float scale);
// Nest cells: one block per cell and record to the nest file (first pass or half plane; also
// "nst.dat" when open) or to "wav.spc" (second pass); the block of nest cell n.
void wave_nest_output();
void wave_nest_block(WaveOutFile& out, int n);
// "wave.pts": the record's fields at the cell centres of the grid of "simgrid.dat" (imod 0 only).
void wave_points_output();
void wave_keep_cell_spectra(int k);
void wave_rebin_spectrum(int m, int nd, std::vector<float>& work);
WaveGapFill wave_gap_fill(std::vector<float>& work, int nd);
void wave_observation_output();
void wave_breaking_index_record();
void wave_setup_rows();
void wave_radstress_record();
void wave_sea_swell_records();
// A gridded block in the simulation grid's orientation: one group of lines per row J = NJ..1, 16
// values to a line; `value(i, j)` formats oriented cell (i, j).
// Oriented cell (i, j) of the n-th value of the o-th line group of a gridded block; `outer` and
// `inner` are the counts of line groups and values per group.
void wave_block_cell(int o, int n, int& i, int& j);
void wave_block_counts(int& outer, int& inner);
template <class Fmt>
void wave_grid_block(WaveOutFile& out, Fmt value) {
  int nouter = 0, ninner = 0;
  wave_block_counts(nouter, ninner);
  std::string line;
  for (int o = 1; o <= nouter; ++o) {
    line.clear();
    for (int n = 1; n <= ninner; ++n) {
      int i = 0, j = 0;
      wave_block_cell(o, n, i, j);
      line += value(i, j);
      if (n % 16 == 0 || n == ninner) {
        wave_write_line(out, line);
        line.clear();
      }
    }
  }
}
void OUTFILE_INLINE();
void VOQAOUT_INLINE();
struct WAVE_STAGE_CALLS {
  int initl = 0, setin = 0, dfds = 0, rstress = 0, outfile = 0, voqaout = 0;
  int calc = 0;  // column solutions of the sweep
};
extern WAVE_STAGE_CALLS g_wm_calls;

// Form of the breaking dissipation the record computes: ibk when it asks for dissipation values
// (2 or 3), 2 when only the coupling needs them, else 0 (none).
inline int wave_diss_form(const WAVEMODEL_DEF& w) { return w.ibk >= 2 ? w.ibk : (w.wmdissneed ? 2 : 0); }

// Free-format output line: one blank then the items (as a list-directed write).
std::string ff_line(const std::string& text);
// A message line to the console, and to the diagnostic file in a coupled run.
void wave_copied_line(const std::string& line);
// Read error naming the file and the line.
[[noreturn]] void wave_read_error(const TextInFile& f, const std::string& what);

}  // namespace tqr
