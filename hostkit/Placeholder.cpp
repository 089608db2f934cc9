namespace hostkit {}
