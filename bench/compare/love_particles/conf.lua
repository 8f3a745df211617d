function love.conf(t)
  t.identity = "peer-particles"
  t.window.title = "particles"
  t.window.width = 960
  t.window.height = 540
  t.window.vsync = 0
  t.window.resizable = false
  -- no sound device under Xvfb; these modules play no part in the test
  t.modules.audio = false
  t.modules.sound = false
  t.modules.joystick = false
  t.modules.physics = false
  t.modules.video = false
end
