/* The sample car assembled from its parts: the body, four wheels and two head lamps.
   Converting this frame gives one model (car.AGC) that holds every placed part. */
fram {
  { mov ( -250 -300 150 ) eye deg ( 45 ) }
  target
  light pal ( 1 -0.5 0.5 -1 )
  obj body
  { mov ( -60 -50 22 ) obj wheel }
  { mov (  60 -50 22 ) obj wheel }
  { mov ( -60 50 22 ) rotz ( 180 ) obj wheel }
  { mov (  60 50 22 ) rotz ( 180 ) obj wheel }
  { mov ( -100 -30 45 ) obj lamp }
  { mov ( -100  30 45 ) obj lamp }
}
