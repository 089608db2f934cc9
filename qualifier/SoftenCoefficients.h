// Coefficients of the second-order recursive (Deriche) approximation of a Gaussian.
#pragma once

namespace HXFilter {

struct SoftenCoefficients {
  float a0; // forward pass, x[n]
  float a1; // forward pass, x[n-1]
  float a2; // backward pass, x[n+1]
  float a3; // backward pass, x[n+2]
  float b1; // feedback of both passes, y[n -+ 1]
  float b2; // feedback of both passes, y[n -+ 2]
};

// For a standard deviation sigma > 0 in pixels.
SoftenCoefficients softenCoefficients(double sigma);

} // namespace HXFilter
