/*
 * Defines the table of dataset names in one constant array, many of them spelled as the solution
 * writers spell them; names built at run time with a class or layer suffix are not entries.
 */
#include "output/output.h"

namespace tqr {

// The size is set in the header, so names and count change together: one name too many does not
// compile, while one too few leaves a null pointer at the end.
const char* const outvarnames[noutvarnames] = {
    "Water_Elevation", "Pres_Norm_Res", "Pressure", "Pressure1", "Total_Water_Depth",
    "Pred_Water_Depth", "Pred_Water_Elevation", "detax", "detay", "dpx", "dpy",
    "Pressure_Correction", "dppx", "dppy", "Vol_Per_Err", "Current_Magnitude", "Current_Velocity",
    "Total_Flux_Velocity", "Total_Flux_Velocity_Magnitude", "Predicted_Current_Velocity", "dux",
    "duy", "dvx", "dvy", "d2udx2", "d2udy2", "d2vdx2", "d2vdy2", "Streamwise_Curvature",
    "Vx_Norm_Res", "Vy_Norm_Res", "Eddy_Viscosity", "Concentration", "Capacity",
    "Total_Sediment_Transport", "Fraction_Suspended", "Conc_Res", "alphat",
    "Wave_Sed_Trans_Onshore", "Wave_Sed_Trans", "Depth", "Morphology_Change", "Salinity",
    "Temperature", "Wave_Height_Vec", "Wave_Height", "Wave_Period", "Wave_Dissipation",
    "Wave_Rad_Str", "Wave_Rad_Str_Mag", "Wave_Bot_Orb_Vel", "Wave_Length",
    "Wave_Flux_Velocity_Magnitude", "Wave_Flux_Velocity", "Roller_Energy", "Roller_Stress",
    "Roller_Dissipation", "Wind_Velocity", "Wind_Magnitude", "Wind_Stress_Magnitude",
    "Wind_Stress", "Atm_Pressure", "Atm_Pressure_GradX", "Atm_Pressure_GradY",
    "Bed_Shear_Stress_Mean", "Norm_App_Rough", "Norm_Rough", "Roughness_Height_Total",
    "Roughness_Height_Ripple", "Roughness_Height_Megaripple", "Roughness_Height_Dune",
    "Roughness_Height_Grain", "Roughness_Height_Transport_Current", "Mannings_Coefficient"};

}  // namespace tqr
