-- The particle benchmark's peer: one love.graphics.newParticleSystem of a 64x64 disk texture, 500
-- particles emitted every frame with a life of 20 frames (10,000 live), updated and drawn every frame
-- into a 960x540 window, vsync off. The same work as bench/particles.cpp.
-- usage: love <dir> FRAMES [WARMUP] [MAXSECONDS]
-- Prints one line starting with RESULT.
local FRAMES, WARMUP, MAXSEC
local W, H, S = 960, 540, 64
local STEP = 1 / 60
local ps
local frame = 0
local t_start
local acc = { update = 0, draw = 0, present = 0 }

function love.load(args)
  FRAMES = tonumber(args[1]) or 300
  WARMUP = tonumber(args[2]) or 30
  MAXSEC = tonumber(args[3]) or 60
  love.math.setRandomSeed(12345)
  local d = love.image.newImageData(S, S)
  d:mapPixel(function(x, y)
    local dx, dy = x + 0.5 - S / 2, y + 0.5 - S / 2
    local a = math.max(0, math.min(1, 28.5 - math.sqrt(dx * dx + dy * dy)))
    return 1, 1, 1, a
  end)
  ps = love.graphics.newParticleSystem(love.graphics.newImage(d), 10000)
  ps:setParticleLifetime(20 * STEP, 20 * STEP)
  ps:setEmissionRate(0)
  ps:setEmissionArea("uniform", W / 2, H / 2)
  ps:setSpeed(60, 180)
  ps:setSpread(2 * math.pi)
  ps:setSizes(1)
  ps:setColors(1, 1, 1, 1)
end

function love.run()
  if love.load then love.load(love.arg.parseGameArguments(arg), arg) end
  local T = love.timer.getTime
  local g = love.graphics
  return function()
    love.event.pump()
    for name, a, b, c, d, e, f in love.event.poll() do
      if name == "quit" then return a or 0 end
      love.handlers[name](a, b, c, d, e, f)
    end
    frame = frame + 1
    if frame == WARMUP + 1 then t_start = T() end
    local measuring = frame > WARMUP
    local t0 = T()
    ps:update(STEP)
    ps:emit(500)
    local t1 = T()
    g.origin()
    g.clear(0, 0, 0)
    g.draw(ps, W / 2, H / 2)
    local t2 = T()
    g.present()
    local t3 = T()
    if measuring then
      acc.update = acc.update + (t1 - t0)
      acc.draw = acc.draw + (t2 - t1)
      acc.present = acc.present + (t3 - t2)
      local n = frame - WARMUP
      local elapsed = t3 - t_start
      if n >= FRAMES or elapsed >= MAXSEC then
        local ms = elapsed * 1000 / n
        print(string.format(
          "RESULT particles=%d frames=%d avg_frame_ms=%.3f update_ms=%.3f draw_ms=%.3f present_ms=%.3f renderer=%s",
          ps:getCount(), n, ms, acc.update * 1000 / n, acc.draw * 1000 / n, acc.present * 1000 / n,
          select(2, g.getRendererInfo()) .. " | " .. select(4, g.getRendererInfo())))
        io.stdout:flush()
        return 0
      end
    end
  end
end
