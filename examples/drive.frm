/* The sample car driving along the road plate in six frames. The camera stands still
   beside the road and turns to follow the car (target). Converted by pindrel against
   the AGC models car and ground, with their scales from scale.dat. */
fram {
  { mov ( -300 -1800 700 ) eye deg ( 25 ) }
  { mov ( -300 0 0 ) target }
  light pal ( 1 -0.5 0.5 -1 )
  obj ground
  { mov ( -300 0 0 ) obj car }
}
fram {
  { mov ( -300 -1800 700 ) eye deg ( 25 ) }
  { mov ( -180 0 0 ) target }
  light pal ( 1 -0.5 0.5 -1 )
  obj ground
  { mov ( -180 0 0 ) obj car }
}
fram {
  { mov ( -300 -1800 700 ) eye deg ( 25 ) }
  { mov ( -60 0 0 ) target }
  light pal ( 1 -0.5 0.5 -1 )
  obj ground
  { mov ( -60 0 0 ) obj car }
}
fram {
  { mov ( -300 -1800 700 ) eye deg ( 25 ) }
  { mov ( 60 0 0 ) target }
  light pal ( 1 -0.5 0.5 -1 )
  obj ground
  { mov ( 60 0 0 ) obj car }
}
fram {
  { mov ( -300 -1800 700 ) eye deg ( 25 ) }
  { mov ( 180 0 0 ) target }
  light pal ( 1 -0.5 0.5 -1 )
  obj ground
  { mov ( 180 0 0 ) rotz ( 15 ) obj car }
}
fram {
  { mov ( -300 -1800 700 ) eye deg ( 25 ) }
  { mov ( 300 40 0 ) target }
  light pal ( 1 -0.5 0.5 -1 )
  obj ground
  { mov ( 300 40 0 ) rotz ( 30 ) obj car }
}
