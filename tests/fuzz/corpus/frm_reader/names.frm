env { back ( rgb ( 0 0 1 ) ) depth ( 100 0.5 ) map ( sky ) star ( 10 ) glad ( 0 1 0 0.5 0 1 1 ) }
fram { mov ( 0 -100 0 ) eye deg ( 60 ) { target } light point ( 1 100 ) light pal ( 1 0 0 -1 ) light spot ( 1 0 0 -1 30 5 ) obj box { mov ( 1 0 0 ) obj wheel } }
fram { eye scr ( 3 2 ) obj box }
