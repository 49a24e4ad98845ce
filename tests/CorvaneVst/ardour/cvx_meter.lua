ardour {
	["type"]    = "dsp",
	name        = "Corvane test meter",
	category    = "Utility",
	license     = "MIT",
	author      = "Corvane Trion tests",
	description = [[Passes audio; keeps the mean square of the first channel since the last reset in shared memory: [1] reset request, [2] mean square, [3] samples. The mean is published only over whole periods of a 1 kHz tone, so a sine's mean square is exact.]]
}

function dsp_ioconfig ()
	return { { audio_in = 2, audio_out = 2 } }
end

local sum = 0
local count = 0
local rate = 48000

function dsp_init (r)
	rate = r
	self:shmem ():allocate (3)
	self:shmem ():clear ()
end

function dsp_run (ins, outs, n_samples)
	local shm = self:shmem ():to_float (0):array ()
	if shm[1] ~= 0 then
		sum = 0
		count = 0
		shm[3] = 0
		shm[1] = 0   -- the reset is seen: counts from here on are new
	end
	local x = ins[1]:array ()
	for s = 1, n_samples do
		sum = sum + x[s] * x[s]
	end
	count = count + n_samples
	for c = 1, #outs do
		if ins[c] ~= outs[c] then
			ARDOUR.DSP.copy_vector (outs[c], ins[c], n_samples)
		end
	end
	if count > 0 and (count * 1000) % rate == 0 then
		shm[2] = sum / count
		shm[3] = count
	end
end
