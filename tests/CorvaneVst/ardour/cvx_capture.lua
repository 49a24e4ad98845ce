ardour {
	["type"]    = "dsp",
	name        = "Corvane test capture",
	category    = "Utility",
	license     = "MIT",
	author      = "Corvane Trion tests",
	description = [[Passes audio; once armed, keeps 1024 samples of the first two channels from the first sample of either above 1e-6: [1] 1 to arm, 2 while capturing, 3 when done; [2..1025] the first channel, [1026..2049] the second]]
}

function dsp_ioconfig ()
	return { { audio_in = 2, audio_out = 2 } }
end

local LENGTH = 1024
local at = 0

function dsp_init (r)
	self:shmem ():allocate (1 + 2 * LENGTH)
	self:shmem ():clear ()
end

function dsp_run (ins, outs, n_samples)
	local shm = self:shmem ():to_float (0):array ()
	local a = ins[1]:array ()
	local b = ins[2]:array ()
	for s = 1, n_samples do
		if shm[1] == 1 and (math.abs (a[s]) > 1e-6 or math.abs (b[s]) > 1e-6) then
			shm[1] = 2
			at = 0
		end
		if shm[1] == 2 then
			shm[2 + at] = a[s]
			shm[2 + LENGTH + at] = b[s]
			at = at + 1
			if at >= LENGTH then shm[1] = 3 end
		end
	end
	for c = 1, #outs do
		if ins[c] ~= outs[c] then
			ARDOUR.DSP.copy_vector (outs[c], ins[c], n_samples)
		end
	end
end
