-- Drives CorvaneVst in a headless Ardour (Dummy backend, 48 kHz, 256
-- frames): a bus "Source" with our click feeds two busses, "Wet" with the
-- plug-in on the program named by arg[3] and "Dry" with nothing; Wet's
-- first output goes to the master's first input only, Dry's to its second,
-- and our capture on the master keeps both from where the sound starts.
-- With arg[4] "zero" the plug-in's latency is overridden with 0 in Ardour.
-- Prints "latency <reported> <compensated>" (the plug-in's, as Ardour sees
-- them) and
-- "capture <1024 samples of Wet> <1024 samples of Dry>" on standard error.
-- Arguments: session folder, session name, program name, "reported" or "zero".

local folder, name, program, override = arg[1], arg[2], arg[3], arg[4]

local start = dofile (debug.getinfo (1, "S").source:match ("^@(.*/)") .. "session_start.lua")
local say, fail, wait_for = start.say, start.fail, start.wait_for

start.session (folder, name, 256, true)
local function bus (label)
	local r = Session:new_audio_route (2, 2, nil, 1, label, ARDOUR.PresentationInfo.Flag.AudioBus,
	                                   ARDOUR.PresentationInfo.max_order):front ()
	if r:isnil () then fail ("no bus " .. label) end
	r:input ():disconnect_all (nil)
	r:output ():disconnect_all (nil)
	return r
end
local source, wet, dry = bus ("Source"), bus ("Wet"), bus ("Dry")
local master = Session:master_out ()
master:input ():disconnect_all (nil)

local vst = start.plugin ()
local click = start.script ("Corvane test click")
local capture = start.script ("Corvane test capture")
source:add_processor_by_index (click, 0, nil, true)
wet:add_processor_by_index (vst, 0, nil, true)
master:add_processor_by_index (capture, 0, nil, true)

for c = 0, 1 do
	local out = source:output ():audio (c)
	out:connect (wet:input ():audio (c):name ())
	out:connect (dry:input ():audio (c):name ())
end
wet:output ():audio (0):connect (master:input ():audio (0):name ())
dry:output ():audio (0):connect (master:input ():audio (1):name ())
-- Each master input hears one bus's first output and nothing else.
local outputs = {}
for _, r in ipairs ({source, wet, dry}) do
	for c = 0, 1 do outputs[#outputs + 1] = r:output ():audio (c) end
end
for c = 0, 1 do
	local input = master:input ():audio (c)
	local want = (c == 0 and wet or dry):output ():audio (0):name ()
	for _, out in ipairs (outputs) do
		if input:connected_to (out:name ()) ~= (out:name () == want) then
			fail ("master input " .. c + 1 .. " and " .. out:name ())
		end
	end
end

start.load_program (vst, program)
if override == "zero" then vst:to_latent ():set_user_latency (0) end

local tap = start.shmem (click)
local shm = start.shmem (capture)
Session:request_roll (ARDOUR.TransportRequestSource.TRS_UI)
-- Past the fades after the load, and Ardour's new latencies settled.
ARDOUR.LuaAPI.usleep (1000000)
say ("latency", vst:signal_latency (), vst:to_latent ():effective_latency ())
-- A click caught before Ardour has moved the plain bus to its new delay
-- shows only the plug-in's bus; such a take is played again.
local function plain_bus_heard ()
	for i = 1026, 2049 do
		if math.abs (shm[i]) > 0.25 then return true end
	end
	return false
end
for take = 1, 10 do
	shm[1] = 1
	tap[1] = 1
	if not wait_for (function () return shm[1] == 3 end) then fail ("nothing captured") end
	if plain_bus_heard () then break end
	ARDOUR.LuaAPI.usleep (500000)
end
Session:request_stop (false, false, ARDOUR.TransportRequestSource.TRS_UI)
local t = {}
for i = 2, 2049 do t[#t + 1] = string.format ("%.9g", shm[i]) end
say ("capture " .. table.concat (t, " "))
close_session ()
